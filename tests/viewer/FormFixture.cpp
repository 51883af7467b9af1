/*
 * Helpers for the window fixture: they read the tree and the log back as text, count child-window
 * exposures, wait for the GL view's surface to be exposed, activate the window with retries, and
 * build small models for tests.
 */
#include "FormFixture.h"

#include "glWindow.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <functional>

std::vector<std::string> TFormTest::TreeLines() const {
    std::vector<std::string> lines;
    // A std::function rather than a plain lambda, so the walk can call itself for each child.
    const std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        // At depth 2 the label gets four blanks.
        lines.push_back(std::string(2 * size_t(depth), ' ') + item->text(0).toStdString());
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < Form->tvwNIF->topLevelItemCount(); ++i)
        walk(Form->tvwNIF->topLevelItem(i), 0);
    return lines;
}

std::string TFormTest::MemoText() const {
    return Form->Memo1->toPlainText().toStdString();
}

bool TExposureCounter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose) {
        const auto* window = qobject_cast<QWindow*>(watched);
        // Top-level windows, such as the form itself, are not counted.
        if (window && !window->isTopLevel())
            ++Count;
    }
    // Returning false lets the exposure still reach the window.
    return false;
}

void TFormTest::ShowAndExpose() {
    Form->show();
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const QWindow* surface = Form->glwView->Surface();
        if (surface && surface->isExposed())
            break;
    }
    // Fails the test after five seconds when the surface never became exposed.
    ASSERT_TRUE(Form->glwView->Surface() && Form->glwView->Surface()->isExposed());
}

bool TFormTest::ActivateForm() {
    // Asked again while the wait lasts: a window that another program (a test beside this one)
    // opens at the same moment may take the activation first.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // Each try waits up to one second, so about ten tries fit the deadline.
        Form->activateWindow();
        if (QTest::qWaitForWindowActive(Form.get(), 1000))
            return true;
    }
    return false;
}

std::string SingleNodeModel(const std::string& rootName) {
    TNifWriter writer(2);
    writer.Node({.Name = rootName});
    writer.EndOfFile();
    return writer.Bytes();
}

void WriteGreenSquareData(TNifWriter& writer) {
    const TNifColor green{0, 1, 0, 1};
    // Indices 0-1-2 and 0-2-3 make two triangles covering the square.
    writer.TriShapeData(
        {.Vertices = {{-500, 500, 0}, {500, 500, 0}, {500, 1500, 0}, {-500, 1500, 0}},
         .Colors = {green, green, green, green},
         .Indices = {0, 1, 2, 0, 2, 3}});
}
