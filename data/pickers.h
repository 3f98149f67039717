#pragma once
// The paged list windows that let the staff pick a customer, a shop, a
// direct-mail or an e-mail campaign by paging through the master table. This
// part is the logic: the request, the layout of a list line, the caption, and
// a pager that reads one page at a time by the key of the rows shown, so a
// table of 100,000 customers opens as fast as one of ten.
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class Database;
class Statement;

// What a caller asks of a picker and what it gets back.
struct PickerRequest {
    QString startKey;      // key at which the list starts (not used in mode 1)
    qint16 mode = 1;       // 1 from the top; 2 from the start key; 5 from it upwards (campaigns)
    QString result;        // "SEN" chosen, "CAN" cancelled or nothing found
    QString chosenKey;     // set only together with "SEN"
    QString captionPrefix; // campaign pickers only: appended to the caption
};

namespace pickers {

enum class Kind { Customer, Shop, Dm, Mail };

// The designed caption of every list window.
QString designCaption(); // "TBLBRST1  一覧からの選択"

struct PickerDefinition {
    Kind kind;
    QString formName;    // FRM_TBLBRSM1, ...
    QString table;
    QString keyColumn;
    int keyWidth;
    QString word;        // in the caption: "お客様", "店番", "ＤＭ", "メール"
    bool takesPrefix;    // campaign pickers
    QString dateHeading; // caption of lblSyoriTuki
};
const PickerDefinition &definition(Kind kind);

// Newest first for the campaign pickers, except in mode 5.
bool descending(Kind kind, int mode);
// The window caption for a request.
QString caption(const PickerDefinition &def, const PickerRequest &request);
// The key the list starts at: "" in mode 1, else the request's; an empty key
// becomes twelve spaces, which every stored key follows.
QString effectiveStartKey(const PickerRequest &request);

// "0001" ... "9999", "10000" ...
QString sequenceText(int n);
// The sex column as the lists show it: "男 ", "女 " or "？ ".
QString sexText(const QString &code);
// The text of a list line after "0001: <key>  ", for the current row.
QString lineRest(Kind kind, const Statement &row);

// "3 頁"
QString pageLabel(int page);

// A query that a pager reads a page at a time, ordered by a unique key.
struct PagedQuery {
    QString table;
    QString keyColumn;
    bool descending = false;
    // Condition SQL made by code, with named parameters bound from bindings;
    // empty for the whole table.
    QString where;
    std::vector<std::pair<QString, QString>> bindings;
    int pageSize = 16;
    // The text of a line after "0001: <key>  ".
    std::function<QString(const Statement &)> lineRest;
};

// Reads pages by keyset: each page is read from the key of its first row, and
// the first key of every page shown is kept so a page comes back by one jump.
class Pager {
public:
    Pager(Database &db, PagedQuery query);

    // Reads page 1; false when the query has no row.
    bool open();
    // "" when the page moved, else the message to show (the page stays).
    QString nextPage();
    QString previousPage();

    int page() const { return m_page; }
    bool atEnd() const { return m_atEnd; }
    const QStringList &lines() const { return m_lines; }
    // The key of each line as stored.
    const QStringList &keys() const { return m_keys; }

private:
    // The statement of page 1 (false) or of a page read from its first key
    // (true), with the places of its parameters and of the key column.
    struct PageStatement {
        Statement *st = nullptr;
        std::vector<int> parameters; // of the query's bindings, in order
        int pageFrom = 0, pageRows = 0, keyColumn = -1;
    };
    Statement &statement(bool fromKey);
    void readPage();
    Database &m_db;
    PagedQuery m_query;
    int m_page = 0;
    bool m_atEnd = true;
    QStringList m_lines, m_keys;
    std::vector<QString> m_pageStart; // first key of page p at index p - 1
    PageStatement m_statements[2];
};

// A pager over a picker's table for a request.
PagedQuery pickerQuery(Kind kind, const PickerRequest &request);

} // namespace pickers
