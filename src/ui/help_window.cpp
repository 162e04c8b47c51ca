/*
 * Shows the HTML help from a folder in a top-level window with a QTextBrowser, starting at the
 * page ContentsPage names, with Contents and Back buttons above it. The browser does not follow
 * links itself. Each clicked link is resolved against the page shown. Local .html targets load in
 * the browser, and any other target goes to the UrlOpener when one is set. Back stays disabled
 * until the browser reports history to return to.
 */
#include "ui/help_window.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace mosvik {

std::filesystem::path HelpWindow::ContentsPage(const std::filesystem::path& folder) {
    return folder / "index.html";
}

HelpWindow::HelpWindow(QWidget* owner, const std::filesystem::path& folder, UrlOpener opener)
    : QWidget(owner, Qt::Window), Open(std::move(opener)) {
    setWindowTitle(tr("Mosvik Help"));
    // Going through UTF-16 keeps non-ASCII characters of the folder's path in the URL.
    Contents = QUrl::fromLocalFile(QString::fromStdU16String(ContentsPage(folder).u16string()));
    Browser = new QTextBrowser(this);
    // Pages of the help are followed here; anything else is the desktop's business.
    Browser->setOpenLinks(false);
    // A relative link such as "rules.html#moves" on ".../help/index.html" resolves to
    // ".../help/rules.html" and loads here, since the fragment is not part of the path. A web
    // address or a local non-HTML file goes to the opener.
    connect(Browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const QUrl target = Browser->source().resolved(link);
        if (target.isLocalFile() && target.path().endsWith(QStringLiteral(".html")))
            Browser->setSource(target);
        else if (Open)
            Open(target);
    });
    auto* contents = new QPushButton(tr("&Contents"), this);
    auto* back = new QPushButton(tr("&Back"), this);
    back->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, &HelpWindow::ShowContents);
    connect(back, &QPushButton::clicked, Browser, &QTextBrowser::backward);
    connect(Browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Browser);
    resize(640, 560);
    Browser->setSource(Contents);
}

void HelpWindow::ShowContents() {
    Browser->setSource(Contents);
}

} // namespace mosvik
