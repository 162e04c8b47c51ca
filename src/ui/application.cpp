/*
 * Sets up the application object shared by both programs: the names, an empty display name, the
 * program icon and the translations at construction. notify wraps every event delivery so that an
 * escaping exception becomes a modal error box and the event counts as unhandled.
 */
#include "ui/application.h"

#include "ui/program_icon.h"
#include "ui/translations.h"

#include <QMessageBox>
#include <exception>

namespace mosvik {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("Mosvik");
    setOrganizationName("Corvane");
    // Window titles are shown as set: no program name is added after a dialog's caption.
    setApplicationDisplayName(QString(""));
    setWindowIcon(ProgramIcon());
    LoadTranslations(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(tr("An unknown error occurred."));
    }
    // Reached only after an exception; the event is reported as not handled.
    return false;
}

void Application::ShowException(const QString& message) {
    // exec runs a nested event loop in which notify can throw again; this flag makes such a nested
    // call return at once.
    static bool showing = false;
    if (showing) return;
    showing = true;
    QMessageBox box(QMessageBox::Critical, applicationName(), message, QMessageBox::Ok);
    box.exec();
    showing = false;
}

} // namespace mosvik
