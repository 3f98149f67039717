#include "settings/loginids.h"

#include "common/textutil.h"
#include "common/trim.h"
#include "settings/loginidspattern.h"

namespace loginids {

QString listLine(int n, const LoginUserEntry &entry)
{
    const QString right = entry.level == QLatin1String("2") ? QStringLiteral("保守可") : QStringLiteral("　　　");
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + QLatin1Char(':') + SP_PadToByteWidth(entry.id, 8)
         + QLatin1Char(' ') + right + QLatin1Char(' ') + entry.memo;
}

QStringList listLines(const QList<LoginUserEntry> &entries)
{
    QStringList lines;
    for (int i = 0; i < entries.size(); ++i)
        lines << listLine(i + 1, entries.at(i));
    return lines;
}

QString keyOfLine(const QString &line) { return line.mid(4, 8); }

DetailInput inputFor(const LoginUserEntry &entry)
{
    DetailInput in;
    in.id = entry.id;
    in.maintenance = entry.level == QLatin1String("2");
    in.memo = entry.memo;
    return in;
}

QString lastRightOnDeleteMessage()
{
    return QStringLiteral("保守可能権限のあるID がなくなるため ID は削除できません");
}
QString lastRightOnUncheckMessage()
{
    return QStringLiteral("保守可能権限のあるID がなくなるため 保守可能としてください");
}
QString duplicateMessage()
{
    return QStringLiteral("すでに同じIDがあります。注意：大文字小文字は同一視されます。");
}

Check checkInput(const Table &table, const DetailInput &input, bool deleteConfirmed)
{
    const QString key = SP_TrimAll(input.id);
    const bool update = table.mode == QLatin1String("UPD");
    const QString idField = QStringLiteral("txtID");
    if (update) {
        bool otherHasRight = false;
        for (int i = 0; i < table.entries.size(); ++i)
            if (i + 1 != table.selected && table.entries.at(i).level == QLatin1String("2")
                && !SP_TrimAll(table.entries.at(i).id).isEmpty())
                otherHasRight = true;
        if (!otherHasRight) {
            if (key.isEmpty())
                return {QStringLiteral("NG"), lastRightOnDeleteMessage(), idField};
            if (!input.maintenance)
                return {QStringLiteral("NG"), lastRightOnUncheckMessage(), idField};
        }
    }
    if (key.isEmpty()) {
        if (!update)
            return {QStringLiteral("NG"), maintlist::noIdMessage(), idField};
        if (!deleteConfirmed)
            return {QStringLiteral("ASK"), maintlist::deleteConfirmMessage(), idField};
        return {QStringLiteral("OK"), QString(), QString()}; // deleting: nothing to compare
    }
    const QString upper = key.toUpper();
    for (int i = 0; i < table.entries.size(); ++i) {
        if (SP_TrimAll(table.entries.at(i).id).toUpper() != upper)
            continue;
        if (!update || i + 1 != table.selected)
            return {QStringLiteral("NG"), duplicateMessage(), idField};
    }
    return {QStringLiteral("OK"), QString(), QString()};
}

LoginUserEntry storeFields(const LoginUserEntry &entry, const DetailInput &input)
{
    LoginUserEntry e = entry;
    e.id = input.id;
    if (!input.password.isEmpty()) {
        e.password = input.password;
        e.passwordUnreadable = false;
        e.storedPassword.clear();
    }
    e.level = input.maintenance ? QStringLiteral("2") : QStringLiteral("1");
    e.memo = input.memo;
    return e;
}

SaveResult save(const Table &table, const DetailInput &input)
{
    QList<LoginUserEntry> entries;
    if (table.mode == QLatin1String("UPD")) {
        entries = table.entries;
        if (table.selected < 1 || table.selected > entries.size())
            return {QStringLiteral("NG"), QString(), SP_ReadUserFile()};
        entries[table.selected - 1] = storeFields(entries.at(table.selected - 1), input);
    } else {
        entries = SP_ReadUserFile();
        if (entries.size() >= login::MaxUsers)
            return {QStringLiteral("NG"), maintlist::tableFullMessage(login::MaxUsers), entries};
        entries << storeFields(LoginUserEntry(), input);
    }
    if (SP_WriteUserFile(entries) != QLatin1String("OK"))
        return {QStringLiteral("NG"), login::writeFailedMessage(login::userFilePath()), SP_ReadUserFile()};
    return {QStringLiteral("OK"), QString(), SP_ReadUserFile()};
}

} // namespace loginids
