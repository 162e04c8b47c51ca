#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "game/message_text.h"

namespace mosvik {
namespace {

// Where the build puts the program's compiled translations: inside the program, so a copied or
// installed one finds them.
constexpr char OwnTranslations[] = ":/i18n";

std::string TranslateMessage(const char* text) {
    return QCoreApplication::translate("mosvik::Messages", text).toStdString();
}

// Installs translator with the file prefix_<language> from folder; false when there is none.
bool Install(QCoreApplication& app, const QString& prefix, const QLocale& language, const QString& folder) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(prefix + QLatin1Char('_') + language.name(), folder)) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}

} // namespace

void LoadTranslations(QCoreApplication& app) {
    for (const QString& name : QLocale().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English || language.language() == QLocale::C) break;
        if (Install(app, QStringLiteral("mosvik"), language, QString::fromLatin1(OwnTranslations))) {
            // Qt's dialogs and standard buttons in the same language, when Qt's translations are
            // installed.
            Install(app, QStringLiteral("qtbase"), language,
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            break;
        }
    }
    MessageTranslation = &TranslateMessage;
}

} // namespace mosvik
