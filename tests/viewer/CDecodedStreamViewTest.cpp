/*
 * Drives the stream viewer with key presses, mouse clicks and direct calls, then checks its
 * current position, canvases, text lines and saved images. Each test builds its own view from
 * coded bytes and moves it by display position, which displayOrder() maps to an index into vops().
 * Where a picture must be the right one, a second view that jumps straight to that position
 * supplies the reference image. The later tests feed in damaged bytes and bytes without pictures,
 * to see that the view reports them and still takes input.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include "codec/CodecRoundTrip.h"
#include "streamview/CodedStreams.h"
#include "viewer/CDecodedStreamView.h"
#include "viewer/MotionCanvas.h"
#include "viewer/StreamTimeline.h"

namespace {

const CodedStream& BStream() {
    return CodedStreams().front();
}

// Searches in display order, which differs from the coded order once B pictures are present. The
// result is a display position, as GoToPicture() takes it, and not an index into vops(); it is -1
// if no picture has the type.
int32_t FirstPicture(const CDecodedStreamView& view, VopType type) {
    for (int32_t position = 0; position < view.pictureCount(); ++position) {
        const int32_t vop = view.index().displayOrder()[static_cast<size_t>(position)];
        if (view.index().vops()[static_cast<size_t>(vop)].type == type) {
            return position;
        }
    }
    return -1;
}

TEST(CDecodedStreamView, KeysAndTheTimelineMoveThroughThePicturesInDisplayOrder) {
    CDecodedStreamView view(nullptr, BStream().bytes);
    ASSERT_TRUE(view.refusal().isEmpty());
    view.resize(700, 500);
    view.show();
    // The batch decoder gets just the first length bytes, while the view is given bytes whole;
    // both must arrive at the same number of pictures.
    const std::vector<uint8_t> stream(
        BStream().bytes.begin(),
        BStream().bytes.begin() + static_cast<ptrdiff_t>(BStream().length));
    const DecodedStream batch = DecodeStream(stream);
    ASSERT_EQ(view.pictureCount(), batch.count);
    const auto shown = [&] { return view.canvas()->image(); };
    // A fresh view jumps straight to the position, so a match shows that stepping or clicking
    // there gives the same image as direct access.
    const auto expected = [&](int32_t position) {
        CDecodedStreamView other(nullptr, BStream().bytes);
        other.GoToPicture(position);
        return other.canvas()->image();
    };
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentPicture(), 1);
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentPicture(), view.pictureCount() - 1);
    EXPECT_EQ(shown(), expected(view.pictureCount() - 1));
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.currentPicture(), view.pictureCount() - 2);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentPicture(), 0);
    EXPECT_TRUE(view.statusLine()->text().startsWith("Picture 0 of 30 (VOP 0) | I | "))
        << view.statusLine()->text().toStdString();
    EXPECT_TRUE(view.statusLine()->text().contains("quantiser"));

    StreamTimeline* timeline = view.timeline();
    // Aims at the middle of picture 17's share of the timeline, so that rounding down cannot slip
    // into a neighbour. With 30 pictures and a width of 600 each share is 20 wide, and x = 350
    // lies between 340 and 360.
    const int x = static_cast<int>((17.5 / view.pictureCount()) * timeline->width());
    ASSERT_EQ(timeline->PictureAt(x), 17);
    QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, QPoint(x, timeline->height() / 2));
    EXPECT_EQ(view.currentPicture(), 17);
    EXPECT_EQ(timeline->current(), 17);
    EXPECT_EQ(shown(), expected(17));

    // Playback ticks step on and stop at the last picture.
    view.GoToPicture(view.pictureCount() - 2);
    // Playback starts one picture before the last, so the first tick still moves and the second
    // finds no next picture and ends playback. Calling the ticks directly spares the test from
    // waiting for a timer.
    view.OnPlay();
    EXPECT_TRUE(view.IsPlaying());
    view.OnPlaybackTick();
    EXPECT_EQ(view.currentPicture(), view.pictureCount() - 1);
    view.OnPlaybackTick();
    EXPECT_FALSE(view.IsPlaying());
}

TEST(CDecodedStreamView, TheOverlayDrawsOverPPicturesOnlyAndIsSavedWithThePicture) {
    CDecodedStreamView view(nullptr, BStream().bytes);
    const int32_t p = FirstPicture(view, VopType::P);
    const int32_t i = FirstPicture(view, VopType::I);
    ASSERT_GE(p, 0);
    // The zoom must change neither the size of the shown picture, which stays 176 x 144, nor
    // whether the overlay appears in it.
    for (const double zoom : {50.0, 100.0, 400.0}) {
        view.SetZoom(zoom);
        view.GoToPicture(p);
        view.SetOverlay(false);
        const QImage plain = view.ShownPicture();
        view.SetOverlay(true);
        EXPECT_TRUE(view.canvas()->motion().read());
        EXPECT_NE(view.ShownPicture(), plain) << "zoom " << zoom;
        EXPECT_EQ(view.ShownPicture().size(), QSize(176, 144)) << "saved at 100 %";
        view.GoToPicture(i);
        EXPECT_FALSE(view.canvas()->motion().read());
        EXPECT_EQ(view.ShownPicture(),
                  view.canvas()->image().convertToFormat(QImage::Format_RGB32));
    }
    QTemporaryDir folder;
    view.GoToPicture(p);
    ASSERT_TRUE(view.SavePicture(folder.filePath("overlay.png")));
    EXPECT_EQ(QImage(folder.filePath("overlay.png")).convertToFormat(QImage::Format_RGB32),
              view.ShownPicture());
}

TEST(CDecodedStreamView, ThePreviewShowsThePredictionBesideThePictureItPredictsWithBothPsnrs) {
    CDecodedStreamView view(nullptr, BStream().bytes);
    const int32_t p = FirstPicture(view, VopType::P);
    view.SetPreview(true);
    view.SetAhead(1);
    view.GoToPicture(p);
    // PredictedDisplayPosition() takes an index into vops() but answers with a display position,
    // so p is converted first. The target is asked for and not assumed to be p + 1.
    const int32_t vop = view.index().displayOrder()[static_cast<size_t>(p)];
    const int32_t target = *PredictedDisplayPosition(view.index(), vop, 1);
    EXPECT_TRUE(
        view.previewLine()->text().contains(QString("against picture %1: PSNR Y ").arg(target)))
        << view.previewLine()->text().toStdString();
    EXPECT_TRUE(view.previewLine()->text().contains("frame repeat"));
    CDecodedStreamView other(nullptr, BStream().bytes);
    other.GoToPicture(target);
    EXPECT_EQ(view.targetCanvas()->image(), other.canvas()->image());
    const QImage prediction = view.previewCanvas()->image();
    view.SetShowDifference(true);
    EXPECT_NE(view.previewCanvas()->image(), prediction);
    QTemporaryDir folder;
    ASSERT_TRUE(view.SavePreview(folder.filePath("preview.png")));
    // The saved image holds two pictures of 176 columns and 8 columns more: 360 in all.
    EXPECT_EQ(QImage(folder.filePath("preview.png")).width(), 2 * 176 + 8);
    view.GoToPicture(FirstPicture(view, VopType::B));
    EXPECT_TRUE(view.previewLine()->text().contains("only P pictures"));
}

TEST(CDecodedStreamView, ADamagedStreamIsSteppedThroughWithItsFaultsInTheStatusLine) {
    std::vector<uint8_t> bytes(BStream().bytes);
    const StreamPictureIndex clean = StreamPictureIndex::Build({bytes.data(), BStream().length});
    // Damages VOPs 2, 7, 12 and so on, leaving whole ones between them. The index was built before
    // the damage, and its offsets stay valid because bytes change in place.
    for (size_t k = 2; k < clean.vops().size(); k += 5) {
        const IndexedVop& vop = clean.vops()[k];
        // The first five bytes of the VOP are kept and every second byte after them is altered: a
        // VOP of 12 bytes changes at 5, 7, 9 and 11. XOR with a nonzero value changes each byte it
        // touches.
        for (int64_t at = 5; at < vop.bytes; at += 2) {
            bytes[static_cast<size_t>(vop.offset + at)] ^= 0xA5;
        }
    }
    CDecodedStreamView view(nullptr, bytes);
    int32_t faults = 0;
    int32_t undecoded = 0;
    for (int32_t position = 0; position < view.pictureCount(); ++position) {
        // The view starts at picture 0, so the status is first read at picture 1, and the last
        // press has nowhere further to go. The counters therefore count key presses, which is
        // enough for the checks above zero.
        QTest::keyClick(&view, Qt::Key_Right);
        faults += view.statusLine()->text().contains("not read") ||
                  view.statusLine()->text().contains("not decoded");
        if (view.statusLine()->text().contains("not decoded")) {
            ++undecoded;
            // Never the picture before it in its place.
            EXPECT_TRUE(view.canvas()->image().isNull()) << view.currentPicture();
            EXPECT_TRUE(view.ShownPicture().isNull()) << view.currentPicture();
        }
    }
    EXPECT_EQ(view.currentPicture(), view.pictureCount() - 1) << "stepping went on";
    EXPECT_GT(faults, 0);
    EXPECT_GT(undecoded, 0);
}

TEST(CDecodedStreamView, EveryControlIsReachableByItsVisibleText) {
    CDecodedStreamView view(nullptr, BStream().bytes);
    view.show();
    std::vector<QString> names;
    // A std::function and not auto, because the lambda calls itself by name to walk down the tree.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node == nullptr) {
            return;
        }
        if (node->object() != nullptr && node->object()->isWidgetType()) {
            names.push_back(node->text(QAccessible::Name));
        }
        for (int child = 0; child < node->childCount(); ++child) {
            walk(node->child(child));
        }
    };
    walk(QAccessible::queryAccessibleInterface(&view));
    const std::vector<QString> expected = {"Motion overlay", "Prediction preview",
                                           "Ahead:",         "Preparation:",
                                           "Show:",          "Picture timeline"};
    for (const QString& name : expected) {
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name.toStdString();
    }
}

TEST(CDecodedStreamView, BytesWithoutPicturesAreRefusedWithAReason) {
    // An MPEG-4 start code begins with the bytes 00 00 01, so a run of one nonzero value cannot
    // contain one.
    std::vector<uint8_t> bytes(2000, 0x47);
    CDecodedStreamView view(nullptr, bytes);
    EXPECT_FALSE(view.refusal().isEmpty());
    EXPECT_EQ(view.statusLine()->text(), view.refusal());
    // A refused view must still survive a key press and answer a command with false.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_FALSE(view.OnCommand(32777, false));
}

}  // namespace
