#include "ui/print_play_area.h"

#include <QBuffer>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <string_view>

#include "files/file_access.h"
#include "game/game.h"
#include "game/message_text.h"
#include "ui/message_box.h"
#include "ui/play_area_widget.h"

namespace mosvik {

namespace {

bool ConfirmHintBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Mosvik"), text,
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

bool ChoosePrinterDialog(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    // One page of one image: no page ranges, no selection.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    return dialog.exec() == QDialog::Accepted;
}

// Puts the colour back and the play area out of its printing look, also when printing throws.
class PrintingLook {
  public:
    PrintingLook(Game& game, PlayAreaWidget* area)
        : TheGame(game), Area(area), Remembered(game.BackgroundColor()) {
        TheGame.SetBackgroundColor(MakeColor(255, 255, 255));
        if (Area) Area->Printing = true;
    }
    ~PrintingLook() {
        if (Area) Area->Printing = false;
        TheGame.SetBackgroundColor(Remembered);
    }
    PrintingLook(const PrintingLook&) = delete;
    PrintingLook& operator=(const PrintingLook&) = delete;

  private:
    Game& TheGame;
    PlayAreaWidget* Area;
    Color Remembered;
};

// Draws image at the top left of page (the printable area, in device pixels), scaled by the
// device's resolution over the screen's and shrunk further only when it would not fit.
bool DrawPage(QPaintDevice& device, const QRectF& page, int resolution, double screenDpi,
              const QImage& image) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // Exactly the pixels of the play area; a PDF would otherwise keep them JPEG-compressed.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    // The painter's origin is the top left of the printable area.
    const double scale =
        std::min({resolution / screenDpi, page.width() / image.width(), page.height() / image.height()});
    painter.drawImage(QRectF(0, 0, image.width() * scale, image.height() * scale), image);
    return painter.end();
}

bool PrintFailed(QWidget* parent) {
    AskUser(parent, Translate(PrintFailure), Icon::Error, Buttons::Ok);
    return false;
}

} // namespace

PrintDialogs DefaultPrintDialogs() {
    return {ConfirmHintBox, ChoosePrinterDialog};
}

bool PrintPlayArea(QWidget* parent, Game& game, PlayAreaWidget* area, const PrintDialogs& dialogs) {
    if (!game.HasPicture() || !game.PlayBuffer()) return false;
    const PrintDialogs real = DefaultPrintDialogs();
    const auto& confirmHint = dialogs.ConfirmHint ? dialogs.ConfirmHint : real.ConfirmHint;
    const auto& choosePrinter = dialogs.ChoosePrinter ? dialogs.ChoosePrinter : real.ChoosePrinter;
    if (!confirmHint(parent, QString::fromStdString(Translate(PrintHint)))) return false;

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Mosvik"));
    // Only a default: the player may turn the page in the dialog.
    if (game.PlayBuffer()->Width() > game.PlayBuffer()->Height())
        printer.setPageOrientation(QPageLayout::Landscape);
    if (!choosePrinter(parent, printer)) return false;

    const PrintingLook look(game, area);
    // Rendered again in white by now; the dialogs above may have run a resize, so look it up only here.
    const Image32& buffer = *game.PlayBuffer();
    const QImage image(buffer.Bits(), buffer.Width(), buffer.Height(), buffer.Stride(), QImage::Format_RGB32);
    // The image has Scale() device pixels per logical one: it prints at the size of the play area on
    // the screen, with that many times the detail.
    const double screenDpi = (parent ? parent->logicalDpiX() : 96.0) * game.Surface().Scale();

    // Print to file: Qt's PDF engine drops write errors (a full disk, a device), so the file is made
    // in memory and written the way the game writes its own files, where a failure is seen.
    const QString outputFile =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    if (!outputFile.isEmpty()) {
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        {
            QPdfWriter pdf(&bytes);
            pdf.setTitle(printer.docName());
            pdf.setCreator(printer.creator());
            pdf.setResolution(printer.resolution());
            pdf.setPageLayout(printer.pageLayout());
            if (!DrawPage(pdf, pdf.pageLayout().paintRectPixels(pdf.resolution()), pdf.resolution(),
                          screenDpi, image))
                return PrintFailed(parent);
        }
        const QByteArray& data = bytes.data();
        if (ReplaceFile(std::filesystem::path(outputFile.toStdU16String()),
                        std::string_view(data.constData(), std::size_t(data.size()))) !=
            ReplaceResult::Replaced)
            return PrintFailed(parent);
        return true;
    }
    if (!DrawPage(printer, printer.pageRect(QPrinter::DevicePixel), printer.resolution(), screenDpi, image))
        return PrintFailed(parent);
    // The printing system reports what went wrong (a printer gone) once the page is sent.
    if (printer.printerState() == QPrinter::Error) return PrintFailed(parent);
    return true;
}

} // namespace mosvik
