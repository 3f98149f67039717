#pragma once
// The job request Fctykn1.SYS: a screen program writes it before it starts a
// report program, a program of the sending chain or a workbook writer, which
// reads it, does the job and starts the screen program again.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tav {

inline constexpr const char *JobRequestFileName = "Fctykn1.SYS";
inline constexpr int JobRequestLength = 4096;

enum class JobLayout {
    Report = 23,  // report screens and report programs
    Sending = 25, // the sending screen and the sending chain
    Workbook = 35 // launchers and writers: 23 texts, an array of 10, 2 texts
};

// One request in memory. Fields are numbered from 1, in file order; in the
// workbook layout the array occupies slots 24 to 33.
class JobRequestRecord {
public:
    explicit JobRequestRecord(JobLayout layout = JobLayout::Report);
    JobLayout layout() const { return m_layout; }
    int count() const { return int(m_fields.size()); }
    QString field(int n) const;
    void setField(int n, const QString &value);
    // Workbook layout: element i (0..9) of the array.
    QString arrayItem(int i) const { return field(24 + i); }
    void setArrayItem(int i, const QString &value) { setField(24 + i, value); }
    const QStringList &fields() const { return m_fields; }

    QString caller() const { return field(1); }
    QString device() const { return field(2); }
    QString outputMode() const { return field(3); }
    QString outputTarget() const { return field(4); }

private:
    JobLayout m_layout;
    QStringList m_fields;
};

// Fields 1 to 17 emptied; 18 to 23 keep their values.
JobRequestRecord SP_ClearJobRequest(const JobRequestRecord &request);
// Slots 1 to 21, 23 and 24 to 35 emptied; slot 22 keeps its value.
JobRequestRecord SP_ClearExcelJobRequest(const JobRequestRecord &request);
// Fields 1 to 4 as every launching screen fills them: own code, device ("LPT"
// becomes the settings' output port), "OUT", the settings' output target.
JobRequestRecord fillRequestHeader(const JobRequestRecord &request, const QString &ownCode,
                                   const QString &device);

QString jobRequestPath();
// Record 1 as written to the file: the fields as 2-byte lengths and CP932 bytes
// from offset 0; nullopt when they do not fit in 4096 bytes.
std::optional<QByteArray> encodeJobRequest(const JobRequestRecord &request);
JobRequestRecord decodeJobRequest(const QByteArray &record, JobLayout layout);

// Writes the request as record 1 of Fctykn1.SYS; false when it could not.
bool WriteJobRequest(const JobRequestRecord &request);
// Reads record 1 of Fctykn1.SYS in the layout; nullopt when the file cannot be read.
std::optional<JobRequestRecord> SP_OpenJobRequest(JobLayout layout);

// The hand-over of a screen program: writes the filled request, lets the
// program save and close its own files, and starts the target, which ends the
// screen program. The return table and the launch token are left alone.
[[noreturn]] void SP_HandOverJob(const JobRequestRecord &filled, const QString &targetCode,
                                 const std::function<void()> &saveAndClose = {});

// The steps the printing engine supplies to report programs.
struct PrintHooks {
    // "OPN" of the report writer with fields 2-4 of the request: "OK" or "NG".
    std::function<QString(const JobRequestRecord &)> openReportJob;
    // Page feed and close ("KAI", "CLS"): the writer's result.
    std::function<QString()> endPrintJob;
    // "CLS" only: the writer's result.
    std::function<QString()> closePrintJob;
    // Unloads the preview and progress forms.
    std::function<void()> unloadPrintForms;
};
void setPrintHooks(const PrintHooks &hooks);
QString SP_ClosePrintJob();

struct ReportProgram {
    std::function<void()> readClassificationNames; // when the report prints them
    std::function<void(const JobRequestRecord &)> produce;
};
// The whole run of a report program after the start routine: reads the
// request, opens the report job, produces the report, closes it, and starts the
// caller of field 1. Ends with EndProgram.
[[noreturn]] void SP_ReportProgramMain(const ReportProgram &program);

// Writers that read the classification item names before their job.
bool writerReadsClassificationNames(const QString &writerCode);

struct WorkbookWriter {
    std::function<void()> readClassificationNames;
    // Data step of the writers that build their data first (may be empty).
    std::function<void(const JobRequestRecord &)> dataStep;
    // Entry procedure: builds the workbook; it ends through WriterEnd.
    std::function<void(const JobRequestRecord &)> entry;
    std::function<void()> endHook; // the writer's own last words
};
// The run of a workbook writer after the start routine.
[[noreturn]] void WriterMain(const QString &writerCode, const WorkbookWriter &writer);
// Closes databases and files, runs the end hook and starts the caller of field 1
// while the writer goes on to its last steps.
void WriterEnd(const JobRequestRecord &request, const std::function<void()> &endHook = {});

} // namespace tav
