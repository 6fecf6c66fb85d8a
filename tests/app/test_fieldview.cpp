#include "app/FieldView.h"

#include <QApplication>
#include <QPaintEvent>
#include <gtest/gtest.h>
#include <thread>

namespace kurvo {
namespace {

// Records the rectangles the view is asked to paint.
class PaintLog : public QObject {
  public:
    std::vector<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rects.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
};

class FieldViewTest : public ::testing::Test {
  protected:
    FieldViewTest() : field_(100, 80), view_(field_, nullptr) {
        field_.SetAutoRedraw(true);
        field_.Scale(0, 0, 99, 79);
        view_.show();
        QApplication::processEvents();
        view_.installEventFilter(&log_);
    }
    std::vector<QRect> Painted() {
        QApplication::processEvents();
        return std::exchange(log_.rects, {});
    }
    Surface field_;
    FieldView view_;
    PaintLog log_;
};

TEST_F(FieldViewTest, RepaintCoversOnlyWhatChangedInsideTheFrame) {
    field_.Line(10, 20, 30, 25, RGB(0, 0, 255));
    view_.Refresh();
    // The frame's border is two pixels wide.
    EXPECT_EQ(Painted(), (std::vector<QRect>{QRect(12, 22, 21, 6)}));
    view_.Refresh();
    EXPECT_TRUE(Painted().empty()) << "nothing changed since";
    const QImage shown = view_.grab().toImage();
    EXPECT_EQ(shown.pixel(12, 22), PixelOf(RGB(0, 0, 255)));
}

TEST_F(FieldViewTest, EventPassesRepaintAtMostOnceAFrameAndKeepTheChangesForLater) {
    view_.Refresh();
    field_.PSet(5, 5, RGB(0, 0, 255));
    view_.RefreshWhenDue();
    EXPECT_TRUE(Painted().empty()) << "within a frame of the last repaint";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    field_.PSet(50, 40, RGB(0, 0, 255));
    view_.RefreshWhenDue();
    EXPECT_EQ(Painted(), (std::vector<QRect>{QRect(7, 7, 46, 36)})) << "both dots";
}

TEST_F(FieldViewTest, ARunsFirstRepaintComesAFrameAfterItStarts) {
    field_.PSet(5, 5, RGB(0, 0, 255));
    view_.Refresh();
    Painted();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    view_.StartFrames();
    field_.Cls();
    view_.RefreshWhenDue();
    EXPECT_TRUE(Painted().empty()) << "the cleared field of a run just begun";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    view_.RefreshWhenDue();
    EXPECT_EQ(Painted(), (std::vector<QRect>{QRect(7, 7, 1, 1)})) << "the dot cleared";
}

// A redraw of the picture shown repaints nothing, and of a changed one only where it differs.
TEST_F(FieldViewTest, ARepaintCoversOnlyPixelsThatDifferFromThoseShown) {
    const auto draw = [&](double toY) {
        field_.Cls();
        field_.Line(10, 20, 30, 20, RGB(0, 0, 255));
        field_.Line(30, 20, 30, toY, RGB(0, 0, 255));
        view_.Refresh();
        return Painted();
    };
    draw(40);
    EXPECT_TRUE(draw(40).empty()) << "the same picture again";
    EXPECT_EQ(draw(45), (std::vector<QRect>{QRect(32, 43, 1, 5)})) << "a longer upright";
    const QImage shown = view_.grab().toImage();
    EXPECT_EQ(shown.pixel(32, 47), PixelOf(RGB(0, 0, 255)));
    EXPECT_EQ(shown.pixel(32, 48), PixelOf(kWhite));
}

// Two repaints that wait together are painted as one region, which leaves out what lies between
// them: a pixel changed there since is still to be shown.
TEST_F(FieldViewTest, WhatARepaintLeftOutBetweenItsPartsIsShownLater) {
    field_.PSet(5, 5, RGB(0, 0, 255));
    view_.Refresh();
    field_.PSet(90, 70, RGB(0, 0, 255));
    view_.Refresh();
    field_.PSet(50, 40, RGB(255, 0, 0)); // not yet refreshed
    Painted();
    view_.Refresh();
    EXPECT_EQ(Painted(), (std::vector<QRect>{QRect(52, 42, 1, 1)}));
    EXPECT_EQ(view_.grab().toImage().pixel(52, 42), PixelOf(RGB(255, 0, 0)));
}

} // namespace
} // namespace kurvo
