#include "ui/gui_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ui/application.h"

namespace mosvik::test {

QString SettingsFolder() {
    static QTemporaryDir folder;
    return folder.path();
}

void EnsureApplication() {
    if (!QApplication::instance()) {
        // Before any QSettings exists: the paths are fixed at the first use.
        QStandardPaths::setTestModeEnabled(true);
        for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, SettingsFolder());
        static int argc = 1;
        static char name[] = "mosvik_gui_test";
        static char* argv[] = {name, nullptr};
        new Application(argc, argv);
    }
    QSettings(QStringLiteral("Corvane"), QStringLiteral("Mosvik")).clear();
}

std::shared_ptr<bool> WhenModal(std::function<void(QWidget*)> answer) {
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, done] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        timer->stop();
        timer->deleteLater();
        *done = true;
        answer(modal);
    });
    timer->start();
    return done;
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

} // namespace mosvik::test
