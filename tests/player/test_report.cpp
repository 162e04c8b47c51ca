/*
 * Reports a player run to a file named by an environment variable, for a test watching from
 * outside. A 20 ms timer looks for an open message box, logs it and presses a button. When the
 * window emits Started, the window's state is logged, then the window closes unless staying was
 * asked for. Every line goes through Write, which appends it to the file.
 */
#include "tests/player/test_report.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <fstream>
#include <iterator>

#include "player/player_window.h"

namespace mosvik::player {

namespace {

// Names the icon for "box" lines; icons not listed here, such as Warning or none, come out as
// "other".
QString IconName(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Critical:
        return QStringLiteral("error");
    case QMessageBox::Information:
        return QStringLiteral("information");
    case QMessageBox::Question:
        return QStringLiteral("question");
    default:
        return QStringLiteral("other");
    }
}

// FNV-1a over a whole file, to compare the written picture with the sender's without copying it.
QString FileHash(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t hash = 14695981039346656037ull;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it)
        hash = (hash ^ std::uint8_t(*it)) * 1099511628211ull;
    // Written as unpadded hex; a file that cannot be read hashes no bytes and gives the starting
    // value.
    return QString::number(hash, 16);
}

} // namespace

TestReport* TestReport::Attach(PlayerWindow& window) {
    const QString file = qEnvironmentVariable("MOSVIK_PLAYER_REPORT");
    if (file.isEmpty()) return nullptr;
    // The report is parented to the window, so the window deletes it.
    return new TestReport(window, file, qEnvironmentVariableIsSet("MOSVIK_PLAYER_REPORT_STAY"));
}

TestReport::TestReport(PlayerWindow& window, QString file, bool stay)
    : QObject(&window), Window(window), File(std::move(file)), Stay(stay) {
    // Polling keeps working while a modal box runs its own event loop, since the timer fires there
    // too.
    auto* timer = new QTimer(this);
    timer->setInterval(20);
    connect(timer, &QTimer::timeout, this, &TestReport::AnswerBoxes);
    timer->start();
    connect(&Window, &PlayerWindow::Started, this, [this] {
        WriteState();
        // Queued with zero delay, so the window closes only after the code emitting Started has
        // returned.
        if (!Stay) QTimer::singleShot(0, &Window, &QWidget::close);
    });
}

void TestReport::AnswerBoxes() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    QString text = box->text();
    // Escaping line breaks keeps each box on one report line.
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    Write(QStringLiteral("box %1 %2").arg(IconName(box->icon()), text));
    // Without a default button the first button is pressed; a box with no buttons is closed
    // instead.
    if (QAbstractButton* button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0))
        button->click();
    else
        box->close();
}

void TestReport::WriteState() {
    const Game& game = Window.CurrentGame();
    std::size_t pieces = 0;
    // Without pieces, the count is written as 0.
    if (game.Pieces()) pieces = game.Pieces()->size();
    Write(QStringLiteral("state title %1").arg(Window.windowTitle()));
    Write(QStringLiteral("state level %1").arg(game.Level()));
    Write(QStringLiteral("state placement %1").arg(std::uint32_t(game.Placement())));
    Write(QStringLiteral("state zoom %1").arg(game.ZoomPercent()));
    // Padded to six hex digits, so 0xff is written as "0000ff".
    Write(QStringLiteral("state background %1").arg(game.BackgroundColor(), 6, 16, QLatin1Char('0')));
    Write(QStringLiteral("state pieces %1").arg(pieces));
    Write(QStringLiteral("state grid %1x%2").arg(game.Columns()).arg(game.Rows()));
    Write(QStringLiteral("state game-over %1").arg(game.PuzzleInPlay() ? 0 : 1));
    if (Window.Picture()) {
        Write(QStringLiteral("state picture %1")
                  .arg(QString::fromStdString(Window.Picture()->File().string())));
        Write(QStringLiteral("state picture-hash %1").arg(FileHash(Window.Picture()->File())));
    }
    // Written last, so a reader that sees it knows every state line is already there.
    Write(QStringLiteral("started"));
}

void TestReport::Write(const QString& line) {
    QFile file(File);
    // The file is opened again for each line, so lines written before a kill stay in the file; if
    // opening fails, the line is dropped.
    if (file.open(QIODevice::Append | QIODevice::Text)) file.write((line + QLatin1Char('\n')).toUtf8());
}

} // namespace mosvik::player
