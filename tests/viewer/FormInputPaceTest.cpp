// The view keeps pace with the user while frames are slow: requests for frames made before the
// next frame coalesce into it, and input that arrives during a frame is applied before the next.
#include "FormFixture.h"

#include "BenchmarkModels.h"
#include "glWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Lets the events run for the time given.
void RunEvents(int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QWheelEvent* WheelNotch(const QWindow* surface) {
    const QPointF at(surface->width() / 2.0, surface->height() / 2.0);
    return new QWheelEvent(at, surface->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
}

// Runs the events until the view has shown a frame begun after the count given.
void RunUntilShown(const TglWindow* view, std::uint64_t begunBefore) {
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && (view->FrameInProgress() || view->FrameCount() <= begunBefore))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void PostKey(QWindow* window, Qt::Key key, const QString& text) {
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(window,
                                new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

} // namespace

// A heavy selection is drawn in parts, and input that arrives while it draws is handled between
// them: keys typed into the path box and a wheel turned over the tree answer before the frame is
// shown, and that frame is shown once, whole, without being begun again.
TEST_F(TFormTest, InputDuringAHeavyFrameIsHandledBeforeTheFrameIsShown) {
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("town.nif", BlockHeavyModel(2000, 20).Bytes));
    ASSERT_EQ(Errors, std::vector<std::string>{});
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0)); // the root over every house
    RunEvents(300);
    TglWindow* view = Form->glwView;
    // Every step of the walk a part of its own: however fast the machine, the frame takes
    // many turns of the event loop.
    view->SetPartMilliseconds(0);
    QApplication::setActiveWindow(Form.get());
    Form->edtFile->setFocus();
    Form->edtFile->setEditText({});
    QScrollBar* scroll = Form->tvwNIF->verticalScrollBar();
    ASSERT_EQ(scroll->value(), 0);
    ASSERT_GT(scroll->maximum(), 0) << "the tree has rows to scroll";

    const std::uint64_t before = view->FrameCount();
    Exposures.Count = 0;
    std::vector<bool> typedWhileDrawing, scrolledWhileDrawing;
    const auto drawing = [&] { return view->FrameInProgress() && view->FrameCount() > before; };
    QObject::connect(Form->edtFile->lineEdit(), &QLineEdit::textEdited, Form.get(),
                     [&] { typedWhileDrawing.push_back(drawing()); });
    QObject::connect(scroll, &QScrollBar::valueChanged, Form.get(),
                     [&] { scrolledWhileDrawing.push_back(drawing()); });
    const TglWindow::TNotifyEvent draw = view->OnDraw;
    int parts = 0;
    view->OnDraw = [&](TglWindow* sender) {
        if (parts++ == 0) {
            // The user types and turns the wheel over the tree as the frame begins: the window
            // system queues the events behind this part.
            QWindow* window = Form->windowHandle();
            PostKey(window, Qt::Key_A, "a");
            PostKey(window, Qt::Key_B, "b");
            const QPoint at = Form->tvwNIF->viewport()->mapTo(
                Form.get(), Form->tvwNIF->viewport()->rect().center());
            QCoreApplication::postEvent(
                window, new QWheelEvent(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120),
                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
        }
        draw(sender);
    };
    view->Invalidate();
    RunUntilShown(view, before);
    view->OnDraw = draw;

    EXPECT_EQ(Form->edtFile->text(), "ab");
    EXPECT_EQ(typedWhileDrawing, (std::vector<bool>{true, true})) << "each key before the frame";
    EXPECT_GT(scroll->value(), 0);
    ASSERT_FALSE(scrolledWhileDrawing.empty());
    EXPECT_TRUE(scrolledWhileDrawing.front()) << "the tree scrolled before the frame was shown";
    EXPECT_GT(parts, 2) << "the frame was drawn in parts";
    EXPECT_LE(view->FrameCount() - before, 1u + Exposures.Count)
        << "typing and scrolling do not begin it again";
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

// What a frame in progress draws goes away: a load between two of its parts gives it up, and
// the next frame draws the new model (the old one's objects are never walked again).
TEST_F(TFormTest, LoadDuringAFrameInPartsGivesTheFrameUp) {
    ShowAndExpose();
    Form->Timer1->stop();
    EnterPath(WriteFile("town.nif", BlockHeavyModel(2000, 20).Bytes));
    Form->tvwNIF->setCurrentItem(Form->tvwNIF->topLevelItem(0));
    RunEvents(300);
    TglWindow* view = Form->glwView;
    view->SetPartMilliseconds(0);
    const std::string small = WriteFile("house.nif", SingleNodeModel("house"));
    const std::uint64_t before = view->FrameCount();
    Exposures.Count = 0;
    const TglWindow::TNotifyEvent draw = view->OnDraw;
    int parts = 0;
    view->OnDraw = [&](TglWindow* sender) {
        if (parts++ == 1)
            QMetaObject::invokeMethod(
                Form.get(), [&] { EnterPath(small); }, Qt::QueuedConnection);
        draw(sender);
    };
    view->Invalidate();
    RunUntilShown(view, before + 1);
    view->OnDraw = draw;
    EXPECT_EQ(TreeLines(), std::vector<std::string>{"TNiNode\"house\" (0 props)"});
    EXPECT_GE(view->FrameCount() - before, 2u) << "the frame given up, then the new model's";
    EXPECT_LE(view->FrameCount() - before, 2u + Exposures.Count) << "and no other";
    EXPECT_LT(parts, 100) << "the town was not drawn on after the load";
    EXPECT_EQ(Errors, std::vector<std::string>{});
}

TEST_F(TFormTest, WheelNotchesDuringASlowFrameAreDrawnByOneFurtherFrame) {
    ShowAndExpose();
    Form->Timer1->stop();
    RunEvents(300); // the paints of the first exposure
    TCamera expected = Form->Camera;
    for (int i = 0; i < 5; ++i)
        expected.Wheel(1);

    // A slow frame, during which the user turns the wheel five notches: the window system
    // queues them until the frame is done.
    TglWindow* view = Form->glwView;
    const TglWindow::TNotifyEvent draw = view->OnDraw;
    bool slow = true;
    view->OnDraw = [&](TglWindow* sender) {
        if (slow) {
            slow = false;
            for (int i = 0; i < 5; ++i)
                QCoreApplication::postEvent(view->Surface(), WheelNotch(view->Surface()));
            QThread::msleep(400);
        }
        draw(sender);
    };
    const std::uint64_t before = view->FrameCount();
    Exposures.Count = 0;
    view->Invalidate();
    RunEvents(1500);
    EXPECT_FALSE(slow) << "the slow frame was drawn";
    EXPECT_LE(view->FrameCount() - before, 3u + Exposures.Count)
        << "the slow frame and at most two more";
    EXPECT_GE(view->FrameCount() - before, 2u) << "the notches were drawn";
    EXPECT_FLOAT_EQ(Form->Camera.CamZ, expected.CamZ);
    EXPECT_FLOAT_EQ(Form->Camera.CamY, expected.CamY);
}

// A click in the tree draws at once, and the selection's own request for a frame is met by
// that frame instead of drawing the selection a second time.
TEST_F(TFormTest, ClickThatSelectsInTheTreeDrawsOneFrame) {
    EnterPath(WriteFile("house.nif", SingleNodeModel("house")));
    ShowAndExpose();
    Form->Timer1->stop();
    RunEvents(300);
    QTreeWidgetItem* item = Form->tvwNIF->topLevelItem(0);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(Form->SelectedObject(), nullptr);
    const std::uint64_t before = Form->glwView->FrameCount();
    Exposures.Count = 0;
    QTest::mouseClick(Form->tvwNIF->viewport(), Qt::LeftButton, {},
                      Form->tvwNIF->visualItemRect(item).center());
    ASSERT_NE(Form->SelectedObject(), nullptr);
    // No event has run since the click: the frame it drew is its own.
    EXPECT_EQ(Form->glwView->FrameCount() - before, 1u) << "drawn at once";
    RunEvents(500);
    EXPECT_LE(Form->glwView->FrameCount() - before, 1u + Exposures.Count) << "and not again";
}

// The timer's tick, called by hand on a clock the test sets: a key held moves by the ticks whose
// time passed since the previous tick (a stalled event loop holds them back), rounded to the
// nearest, at least one and at most twenty; a tap moves one step however late the tick.
TEST_F(TFormTest, TickMovesAHeldKeyByTheTicksThatPassed) {
    Form->Timer1->stop();
    ASSERT_EQ(Form->Timer1->interval(), 100);
    qint64 now = 1000000;
    Form->TickClock = [&now] { return now; };
    enum TPress { Held, Tapped, None };
    struct TCase {
        const char* Name;
        qint64 Gap; // since the previous tick
        TPress Press;
        float Moved; // CamX
    };
    const TCase cases[] = {
        {"on time", 100, Held, -100},
        {"early", 10, Held, -100},
        {"a little late", 149, Held, -100},
        {"half a tick late", 150, Held, -200},
        {"a stall", 1200, Held, -1200},
        {"a stall past two seconds", 60000, Held, -2000},
        {"a tap in a stall", 1200, Tapped, -100},
        {"nothing pressed", 1200, None, 0},
    };
    // The first tick has none before it to measure from.
    const float home = Form->Camera.CamX;
    Form->Keys.KeyDown(Qt::Key_Left);
    Form->Timer1Timer();
    EXPECT_FLOAT_EQ(Form->Camera.CamX - home, -100) << "the first tick";
    Form->Keys.KeyUp(Qt::Key_Left);
    now += 100;
    for (const TCase& c : cases) {
        Form->Timer1Timer(); // the previous tick, with no key down
        if (c.Press != None)
            Form->Keys.KeyDown(Qt::Key_Left);
        if (c.Press == Tapped)
            Form->Keys.KeyUp(Qt::Key_Left);
        now += c.Gap;
        const float start = Form->Camera.CamX;
        Form->Timer1Timer();
        EXPECT_FLOAT_EQ(Form->Camera.CamX - start, c.Moved) << c.Name;
        Form->Keys.KeyUp(Qt::Key_Left);
        now += 100;
    }
}

// The same on the real clock and timer: a key held through a stall of the event loop moves by
// the ticks that passed meanwhile, not by one step for the late tick.
TEST_F(TFormTest, KeyHeldThroughAStallKeepsPaceOnTheRealClock) {
    ShowAndExpose();
    RunEvents(300);
    Form->Keys.KeyDown(Qt::Key_Left);
    RunEvents(150); // a tick that starts the move
    const float start = Form->Camera.CamX;
    QThread::msleep(800);
    RunEvents(150); // the late tick
    Form->Keys.KeyUp(Qt::Key_Left);
    EXPECT_LE(Form->Camera.CamX, start - 500) << "eight ticks passed during the stall";
}
