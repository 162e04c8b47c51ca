#pragma once

#include <QObject>
#include <QString>

namespace mosvik::player {

class PlayerWindow;

// Lets a test watch the player from outside its process; only the test build of the player carries
// it. With MOSVIK_PLAYER_REPORT naming a file, every message box that opens is written there and
// answered with its default button, and once the
// start-up has ended the window's state is written and the window closes, unless
// MOSVIK_PLAYER_REPORT_STAY is set (a test may then end the process with a signal). Lines:
// "box <icon> <text>" with line breaks as "\n", then "state <key> <value>" lines and "started".
class TestReport : public QObject {
    Q_OBJECT
  public:
    // Watches window when the variable is set; returns null otherwise.
    static TestReport* Attach(PlayerWindow& window);

  private:
    TestReport(PlayerWindow& window, QString file, bool stay);
    PlayerWindow& Window;
    QString File;
    bool Stay;

    void AnswerBoxes();
    void WriteState();
    void Write(const QString& line);
};

} // namespace mosvik::player
