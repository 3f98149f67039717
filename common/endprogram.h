#pragma once
// Where a routine must stop the whole program ("処理続行不可能" and the like), it
// throws EndProgram with the message to show. The program frame catches it at
// the top of the program, shows the message (when there is one), closes files
// and databases, and ends the process. Logic never calls exit() itself.
#include <QString>
#include <exception>

class EndProgram : public std::exception {
public:
    explicit EndProgram(const QString &message = QString(), bool critical = true, int exitCode = 0)
        : m_message(message), m_critical(critical), m_exitCode(exitCode) {}
    const char *what() const noexcept override { return "EndProgram"; }
    const QString &message() const { return m_message; }
    bool critical() const { return m_critical; }
    int exitCode() const { return m_exitCode; }

    // The text of the suite's "required file missing" stop.
    static QString missingFileMessage(const QString &path)
    {
        return QStringLiteral("実行に必要な ") + path + QStringLiteral(" が見つかりません") + QLatin1Char('\r') +
               QStringLiteral("処理続行不可能");
    }

private:
    QString m_message;
    bool m_critical;
    int m_exitCode;
};
