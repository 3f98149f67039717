#include "email/sendmark.h"
#include "email/sendclock.h"
#include "email/sendlog.h"
#include "email/sendrun.h"
#include "common/context.h"
#include "common/instance.h"
#include "common/textfile.h"
#include "common/trim.h"

#include <QCoreApplication>
#include <QFile>

namespace email {

QString sendMarkPath(const QString &programCode)
{
    return tav::ctx().settings.workFolder + programCode + QStringLiteral(".SND");
}

bool SP_MarkSendStarting(const QString &programCode, const QString &mailNumber, const CustomerRecord &customer)
{
    return textfile::writeLines(sendMarkPath(programCode),
                                {SP_TrimAll(mailNumber), SP_TrimAll(customer.M1KaiBan), SP_TrimAll(customer.M1MisBan),
                                 SP_TrimAll(customer.M1EmaAdr),
                                 QString::number(QCoreApplication::applicationPid()) + QLatin1Char(' ')
                                     + SP_OwnProgramName()});
}

void SP_ClearSendMark(const QString &programCode) { QFile::remove(sendMarkPath(programCode)); }

QStringList SP_SettleUnconfirmedSends(Database &db, SendLog &log)
{
    QStringList settled;
    for (const QString &program : {QStringLiteral("TAVL020"), QStringLiteral("TAVL200")}) {
        const QString path = sendMarkPath(program);
        const auto lines = textfile::readLines(path, 10);
        if (!lines)
            continue;
        const QString owner = lines->value(4);
        bool number = false;
        const qint64 pid = owner.section(QLatin1Char(' '), 0, 0).toLongLong(&number);
        if (number && SP_ProcessRunsProgram(pid, owner.section(QLatin1Char(' '), 1).trimmed()))
            continue; // its sender is still at work
        const QString mail = lines->value(0), member = lines->value(1);
        if (!mail.isEmpty() && !member.isEmpty() && !hasSentHistory(db, mail, member)) {
            // Logged as accepted: it went out, only its history row was cut off.
            const bool logged = membersLoggedAsSent(mail, QDateTime()).contains(member);
            if (!logged) {
                log.SP_WriteRecipientResult(QStringLiteral("UK"), member, lines->value(3), lines->value(2));
                settled << mail + QLatin1Char(' ') + member;
            }
            SP_RecordMailHistory(db, mail, member, sendclock::now());
        }
        QFile::remove(path);
    }
    return settled;
}

} // namespace email
