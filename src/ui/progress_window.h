#pragma once

#include <QDialog>

class QProgressBar;

namespace mosvik {

// The window that counts the pieces while a puzzle is cut. It is shown without a modal loop while the
// thread is busy, so it paints itself when its position changes, and it keeps mouse and keyboard input
// away from blockedWindow (the window that started the work) for as long as it exists.
class ProgressWindow : public QDialog {
    Q_OBJECT
  public:
    ProgressWindow(QWidget* blockedWindow, int maximum);
    ~ProgressWindow() override;

    // Shows the window centred on the screen, above every other window.
    void ShowProgress();
    // Moves the bar and paints it at once, also while no event loop runs.
    void SetPosition(int position);

    QProgressBar* ProgressBar = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* BlockedWindow;
    // The last position painted, in hundredths of the range: painting only when it changes keeps a
    // cut of many pieces from spending its time on repaints.
    int ShownPercent = -1;

    void PaintNow();
};

} // namespace mosvik
