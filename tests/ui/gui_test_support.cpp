#include "ui/gui_test_support.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "ui/application.h"

namespace mosvik::test {

void EnsureApplication() {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "mosvik_gui_test";
    static char* argv[] = {name, nullptr};
    new Application(argc, argv);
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

bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 2000 && !condition(); ++i)
        QTest::qWait(10);
    return condition();
}

} // namespace mosvik::test
