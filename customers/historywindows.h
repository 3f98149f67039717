#pragma once
// The enlarged history windows FRM_TAVA0103 (points), FRM_TAVA0104 (direct
// mail), FRM_TAVA0105 (e-mail) and the mobile-domain help FRM_TAVA0106.
#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;

namespace customers {

enum class HistoryKind { Points, DirectMail, Mail };

class HistoryWindow : public QWidget {
    Q_OBJECT
public:
    explicit HistoryWindow(HistoryKind kind, QWidget *parent = nullptr);
    // The lines copied, not read again; the window shown, not modal.
    void showLines(const QStringList &lines);
    QListWidget *list; // lstPo, lstDM or lstML
    QPushButton *Command1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};

class DomainHelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit DomainHelpWindow(QWidget *parent = nullptr);
    // Refilled from the carrier table and shown.
    void showDomains();
    QListWidget *lstHelp;
    QPushButton *Command1;
    // A double-clicked line, handed to the edit screen.
    std::function<void(const QString &)> picked;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};

} // namespace customers
