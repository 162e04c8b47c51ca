#pragma once

class QCoreApplication;

namespace mosvik {

// Installs the program's texts and Qt's own in the first of the user's languages (QLocale()'s
// uiLanguages, so LANGUAGE, LC_ALL, LC_MESSAGES and LANG as the desktop sets them) that we have a
// translation for, and lets the core's messages be looked up through them. English, the language of
// the source texts, ends the search. Call once, before the first window is made.
void LoadTranslations(QCoreApplication& app);

} // namespace mosvik
