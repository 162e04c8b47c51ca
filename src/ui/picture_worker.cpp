#include "ui/picture_worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <thread>

namespace mosvik {

namespace {

// The top-level window an object belongs to, or null.
QWindow* WindowOf(QObject* object) {
    if (auto* window = qobject_cast<QWindow*>(object)) return window;
    if (auto* widget = qobject_cast<QWidget*>(object)) return widget->window()->windowHandle();
    return nullptr;
}

// The modal window in front, or null.
QWindow* ModalWindow() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::modalWindow()
                                                                        : nullptr;
}

// Swallows the events that could start a command, for the whole program, while it lives. A modal box
// that opens meanwhile (a timer's error message) takes its input as usual: until it is answered,
// the wait that swallows cannot end.
class InputSwallower : public QObject {
  public:
    InputSwallower() : ModalBefore(ModalWindow()) { QCoreApplication::instance()->installEventFilter(this); }
    ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (QWindow* modal = ModalWindow(); modal && modal != ModalBefore && WindowOf(watched) == modal)
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::ShortcutOverride:
            // Accepted, the key goes on as a key press, swallowed above, instead of as a shortcut.
        case QEvent::Close:
            // Refused: the window stays, and with it the game that is loading.
            event->setAccepted(event->type() == QEvent::ShortcutOverride);
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }

  private:
    QPointer<QWindow> ModalBefore;
};

// Decodes on the worker's thread; the size was read when the picture was opened.
class AsideDecoder : public PictureDecoder {
  public:
    AsideDecoder(std::unique_ptr<PictureDecoder> decoder, PictureWorker& worker)
        : Decoder(std::move(decoder)), Worker(worker) {}
    long long Width() const override { return Decoder->Width(); }
    long long Height() const override { return Decoder->Height(); }
    Picture Decode(int width, int height) override {
        return Worker.Aside([&] { return Decoder->Decode(width, height); });
    }

  private:
    std::unique_ptr<PictureDecoder> Decoder;
    PictureWorker& Worker;
};

} // namespace

PictureWorker::PictureWorker(PictureProvider& pictures) : Pictures(pictures) {}

PictureWorker::~PictureWorker() = default;

std::unique_ptr<PictureDecoder> PictureWorker::Open(const std::string& path) {
    auto decoder = Aside([&] { return Pictures.Open(path); });
    return std::make_unique<AsideDecoder>(std::move(decoder), *this);
}

void PictureWorker::RunAside(const std::function<void()>& work) {
    QCoreApplication* application = QCoreApplication::instance();
    // A wait inside a wait would let the outer one's caller go on first: the inner work runs here.
    if (!application || QThread::currentThread() != application->thread() || IsWaiting) {
        work();
        return;
    }
    QEventLoop loop;
    InputSwallower swallower;
    struct Waiting {
        PictureWorker& Worker;
        explicit Waiting(PictureWorker& worker) : Worker(worker) {
            Worker.IsWaiting = true;
            if (Worker.Tell) Worker.Tell(true);
        }
        ~Waiting() {
            Worker.IsWaiting = false;
            if (Worker.Tell) Worker.Tell(false);
        }
    } waiting(*this);
    std::thread worker([&] {
        work();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The loop ends early when the program is told to quit; the work is still waited for, without
    // events then.
    loop.exec(QEventLoop::ExcludeSocketNotifiers);
    worker.join();
}

} // namespace mosvik
