// The view keeps pace with the user while frames are slow: requests for frames made before the
// next frame coalesce into it, and input that arrives during a frame is applied before the next.
#include "FormFixture.h"

#include "glWindow.h"

#include <QDeadlineTimer>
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

} // namespace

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
    view->Invalidate();
    RunEvents(1500);
    EXPECT_FALSE(slow) << "the slow frame was drawn";
    EXPECT_LE(view->FrameCount() - before, 3u) << "the slow frame and at most two more";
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
    QTest::mouseClick(Form->tvwNIF->viewport(), Qt::LeftButton, {},
                      Form->tvwNIF->visualItemRect(item).center());
    ASSERT_NE(Form->SelectedObject(), nullptr);
    EXPECT_EQ(Form->glwView->FrameCount() - before, 1u) << "drawn at once";
    RunEvents(500);
    EXPECT_EQ(Form->glwView->FrameCount() - before, 1u) << "and not again";
}

// A key held while the event loop is stalled (a slow frame) moves the camera by the ticks that
// passed meanwhile, not by one step per late tick.
TEST_F(TFormTest, KeyHeldDuringAStallMovesByTheTicksThatPassed) {
    ShowAndExpose();
    RunEvents(300);
    Form->Keys.KeyDown(Qt::Key_Left);
    RunEvents(150); // a tick that starts the move
    const float start = Form->Camera.CamX;
    QThread::msleep(1200);
    RunEvents(150); // the late tick
    Form->Keys.KeyUp(Qt::Key_Left);
    RunEvents(150);
    EXPECT_LE(Form->Camera.CamX, start - 1000) << "twelve ticks passed during the stall";
    // A tap during a stall is one step.
    const float tapped = Form->Camera.CamX;
    Form->Keys.KeyDown(Qt::Key_Left);
    Form->Keys.KeyUp(Qt::Key_Left);
    QThread::msleep(1200);
    RunEvents(300);
    EXPECT_FLOAT_EQ(Form->Camera.CamX, tapped - 100);
}
