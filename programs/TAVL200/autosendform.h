/*
 * Declares a window that owns one sending run and its timers; SP_AutoSenderMain must set started
 * and sender before the first onTick.
 */
#pragma once
// The auto-sender's status window FRM_TAVL2001 with its tray icon and timers.
#include "email/autosender.h"
#include "email/autosendform.h"

#include <QDateTime>
#include <memory>

class QMenu;
class QSystemTrayIcon;
class QTimer;

namespace autosendform {

class StatusWindow : public email::FRM_TAVL2001 {
public:
    StatusWindow();
    QTimer *Timer1, *Timer2;
    // Stays null where the system has no notification area, so test it before use.
    QSystemTrayIcon *tray = nullptr;
    QMenu *mnuMain = nullptr;

    std::unique_ptr<email::AutoSender> sender;
    QDateTime started;
    bool refreshing = false;
    void addLine(const QString &line);
    void refresh();
    void onTick();
    void onRefresh();
    void end(const QString &state);
};

void SP_AutoSenderMain();

} // namespace autosendform
