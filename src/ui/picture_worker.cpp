#include "ui/picture_worker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <thread>

namespace mosvik {

namespace {

// Swallows the events that could start a command, for the whole program, while it lives.
class InputSwallower : public QObject {
  public:
    InputSwallower() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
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
