// The icon chooser: the strip of a file's icons, browsing, and putting an icon on a button.
#include "../buttons/panelfixture.h"
#include "app/controllers.h"
#include "buttons/buttoncontroller.h"
#include "fileops/filecontroller.h"
#include "fileops/icfind.h"
#include "pages/toolcontroller.h"
#include "platform/formats/icons.h"
#include "support/iconfixtures.h"
#include "support/storeedit.h"
#include <QTest>

using namespace btntest;

namespace {

// A PE module with n icon groups, each one 32 x 32 image of its own colour.
QByteArray peWithIcons(int n) {
    std::vector<iconfix::Image> images;
    std::vector<std::vector<iconfix::Image>> groups;
    for (int i = 0; i < n; ++i) {
        const iconfix::Image im{quint16(i + 1), 32, iconfix::dibIcon(32, qRgb(8 * i, 255 - 8 * i, 128))};
        images.push_back(im);
        groups.push_back({im});
    }
    return iconfix::buildPe(images, groups).bytes;
}

class IconChooserTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        one = makeFile("C:\\ICONS\\ONE.ICO", icoBytes());
        many = makeFile("C:\\ICONS\\MANY.DLL", peWithIcons(kMany));
        text = makeFile("C:\\ICONS\\NOTE.TXT", "no icons here\n");
        putButton("C:\\DATA\\first.txt");
        putButton("C:\\DATA\\second.txt");
        testenv::setButtonField(w->store, 1, &core::ButtonEntry::iconFile, QString(one));
        testenv::setButtonField(w->store, 1, &core::ButtonEntry::iconIndex, int(0));
        w->restoreButtonIcon(1);
        w->selBtn = 1;
    }

    // Opens the chooser for selBtn; act works in it while it is open.
    void chooser(const std::function<void(fileops::icfind*)>& act) {
        env->dialogs.onModal = [&](QDialog* d) {
            auto* f = qobject_cast<fileops::icfind*>(d);
            ASSERT_NE(f, nullptr);
            act(f);
        };
        fileops::filesOf(*w).chico_Click();
        env->dialogs.onModal = nullptr;
    }

    // Whether cell k lies wholly inside the dialog.
    static bool cellInView(fileops::icfind* f, int k) {
        const QRect cell(f->pic[size_t(k)]->mapTo(f, QPoint(0, 0)), f->pic[size_t(k)]->size());
        return f->rect().contains(cell);
    }

    // Checks the strip shows count icons of the file, each cell reachable by scrolling.
    static void expectStrip(fileops::icfind* f, const QString& file, int count) {
        EXPECT_EQ(f->iconFile, file);
        EXPECT_EQ(f->iname->text(), file);
        EXPECT_EQ(f->Label1->text(), QString::number(count));
        ASSERT_EQ(f->pic.size(), size_t(std::max(1, count)));
        EXPECT_EQ(f->iconCount, std::max(0, count - 1));
        const int cell = f->pic[0]->width();
        for (int k = 0; k < int(f->pic.size()); ++k) {
            EXPECT_EQ(f->pic[size_t(k)]->x(), cell * k);
            EXPECT_TRUE(f->pic[size_t(k)]->isVisibleTo(f)) << k;
        }
        const bool fits = cell * count < f->stripMinWidth;
        EXPECT_EQ(f->hs->isEnabled(), !fits);
        if (fits) {
            EXPECT_EQ(f->hs->maximum(), 0);
            EXPECT_EQ(f->bak->width(), f->stripMinWidth);
        }
        f->hs->setValue(f->hs->maximum());
        EXPECT_TRUE(cellInView(f, int(f->pic.size()) - 1)) << "the last icon is reachable";
        f->hs->setValue(0);
        EXPECT_TRUE(cellInView(f, 0));
    }

    static constexpr int kMany = 30;
    QString one, many, text;
};

TEST_F(IconChooserTest, AOneIconFileShowsOneCellAndNoScrolling) {
    const QImage before = w->btn[1]->picture().toImage();
    chooser([&](fileops::icfind* f) {
        EXPECT_EQ(f->windowTitle(), QStringLiteral("アイコンの変更"));
        expectStrip(f, one, 1);
        EXPECT_EQ(f->iconSel, 0);
        EXPECT_TRUE(f->ok->isEnabled());
        // A cell holds the whole icon (32 x 32), even where the button less its edge is smaller.
        EXPECT_EQ(f->pic[0]->size(), (w->btn[0]->size() - QSize(4, 4)).expandedTo(QSize(32, 32)));
        EXPECT_GE(f->pic[0]->width(), 32);
        EXPECT_GE(f->pic[0]->height(), 32);
        EXPECT_GE(f->bak->height(), f->pic[0]->height()) << "the strip shows the whole cell";
        EXPECT_EQ(f->sp->size(), w->btn[0]->size());
        EXPECT_EQ(f->sp->pixmap().toImage(), before) << "the preview shows the button's picture";
        // Pressed at once, nothing changes.
        f->ok->click();
    });
    EXPECT_EQ(w->store.page().iconFile(1), one);
    EXPECT_EQ(w->store.page().iconIndex(1), 0);
    EXPECT_EQ(w->btn[1]->picture().toImage(), before);
    EXPECT_TRUE(messages().empty());
}

TEST_F(IconChooserTest, ManyIconsWidenTheStripAndTheLastOneCanBeChosen) {
    testenv::setButtonField(w->store, 1, &core::ButtonEntry::iconFile, QString(many));
    testenv::setButtonField(w->store, 1, &core::ButtonEntry::iconIndex, int(4));
    chooser([&](fileops::icfind* f) {
        expectStrip(f, many, kMany);
        EXPECT_EQ(f->iconSel, 4);
        EXPECT_GT(f->bak->width(), f->stripMinWidth);
        // Each icon is drawn at its cell's top-left corner in its own colour.
        const int k = kMany - 1;
        EXPECT_EQ(f->pic[size_t(k)]->image.pixel(4, 4), qRgb(8 * k, 255 - 8 * k, 128));
        // The whole icon, its far corner included (the fixture's icons have a clear edge of two).
        ASSERT_TRUE(f->pic[size_t(k)]->image.rect().contains(29, 29));
        EXPECT_EQ(f->pic[size_t(k)]->image.pixel(29, 29), qRgb(8 * k, 255 - 8 * k, 128));
        f->hs->setValue(f->hs->maximum());
        EXPECT_EQ(f->bak->x(), -f->hs->maximum());
        QTest::mouseClick(f->pic[size_t(k)], Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(f->iconSel, k);
        EXPECT_EQ(f->sp->pixmap().toImage().pixel(4, 4), qRgb(8 * k, 255 - 8 * k, 128));
        f->ok->click();
    });
    EXPECT_EQ(w->store.page().iconFile(1), many);
    EXPECT_EQ(w->store.page().iconIndex(1), kMany - 1);
    // The face is the one the next load of the page shows.
    const QImage chosen = w->btn[1]->picture().toImage();
    w->restoreButtonIcon(1);
    EXPECT_EQ(w->btn[1]->picture().toImage(), chosen);
    EXPECT_EQ(plat::liveIconCount(), 0);
}

TEST_F(IconChooserTest, BrowsingRebuildsTheStripAndACancelKeepsWhatItShowed) {
    chooser([&](fileops::icfind* f) {
        // A browse cancelled before any other: the button's own file stays, still appliable.
        f->san->click();
        expectStrip(f, one, 1);
        EXPECT_TRUE(f->ok->isEnabled());

        env->dialogs.openAnswers = {many};
        f->san->click();
        ASSERT_EQ(env->dialogs.openRequests.size(), 2u);
        EXPECT_EQ(env->dialogs.openRequests.back().filter, QStringLiteral("all file(*.*)|*.*"));
        expectStrip(f, many, kMany);
        EXPECT_FALSE(f->ok->isEnabled()) << "nothing is chosen after a browse";
        EXPECT_EQ(f->iconSel, 0);
        EXPECT_TRUE(f->sp->pixmap().isNull());

        // Scrolled to the end, then a one-icon file: the strip narrows back.
        f->hs->setValue(f->hs->maximum());
        env->dialogs.openAnswers = {one};
        f->san->click();
        expectStrip(f, one, 1);
        EXPECT_EQ(f->bak->x(), 0);

        // An icon chosen, then a browse cancelled: strip, choice and preview all stay.
        env->dialogs.openAnswers = {many};
        f->san->click();
        f->pic_Click(7);
        const QImage preview = f->sp->pixmap().toImage();
        f->san->click();
        expectStrip(f, many, kMany);
        EXPECT_EQ(f->iconSel, 7);
        EXPECT_TRUE(f->ok->isEnabled());
        EXPECT_EQ(f->sp->pixmap().toImage(), preview);
        f->ok->click();
    });
    EXPECT_EQ(w->store.page().iconFile(1), many);
    EXPECT_EQ(w->store.page().iconIndex(1), 7);
    EXPECT_TRUE(messages().empty());
}

TEST_F(IconChooserTest, CancelAfterAClickLeavesTheButtonAlone) {
    const QImage before = w->btn[1]->picture().toImage();
    chooser([&](fileops::icfind* f) {
        env->dialogs.openAnswers = {many};
        f->san->click();
        f->pic_Click(3);
        f->no->click();
        EXPECT_FALSE(f->isVisible());
    });
    EXPECT_EQ(w->store.page().iconFile(1), one);
    EXPECT_EQ(w->store.page().iconIndex(1), 0);
    EXPECT_EQ(w->btn[1]->picture().toImage(), before);
}

TEST_F(IconChooserTest, AFileWithoutIconsIsSaidSoAndCannotBeApplied) {
    chooser([&](fileops::icfind* f) {
        env->dialogs.openAnswers = {text};
        f->san->click();
        expectStrip(f, text, 0);
        EXPECT_FALSE(f->ok->isEnabled());
        f->pic_Click(0);
        EXPECT_FALSE(f->ok->isEnabled()) << "the empty cell is nothing to choose";
    });
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_TRUE(messages()[0].text.startsWith(QStringLiteral("このファイルにはアイコンがありません。")));
    EXPECT_EQ(messages()[0].title, QStringLiteral("アイコンの変更"));

    // A button whose icon file has gone: said so when the chooser opens.
    env->dialogs.messages.clear();
    testenv::setButtonField(w->store, 1, &core::ButtonEntry::iconFile, QString("C:\\ICONS\\GONE.ICO"));
    chooser([&](fileops::icfind* f) {
        expectStrip(f, "C:\\ICONS\\GONE.ICO", 0);
        EXPECT_FALSE(f->ok->isEnabled());
    });
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(IconChooserTest, TheShellIconLibraryOffersItsIcons) {
    w->selBtn = 0;
    chooser([&](fileops::icfind* f) {
        const int count = int(plat::ExtractIcon(shellLibrary(), -1));
        ASSERT_GT(count, 29);
        expectStrip(f, shellLibrary(), count);
        f->pic_Click(3);
        f->ok->click();
    });
    EXPECT_EQ(w->store.page().iconFile(0), shellLibrary());
    EXPECT_EQ(w->store.page().iconIndex(0), 3);
}

TEST_F(IconChooserTest, TheMenuItemActsOnThePressedButton) {
    w->selBtn = 0;
    env->dialogs.onModal = [&](QDialog* d) {
        auto* f = qobject_cast<fileops::icfind*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->iconFile, shellLibrary());
    };
    w->chico->trigger();
    EXPECT_EQ(fileops::filesOf(*w).iconBtn, 0);
    EXPECT_EQ(env->dialogs.modalForms, std::vector<QString>({"icfind"}));
}

} // namespace
