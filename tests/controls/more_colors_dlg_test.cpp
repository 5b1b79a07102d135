// The more-colours dialog: its texts and swatch, the honeycomb's reports, the screen picker and the
// standard colour dialog.
#include "controls/color_math.h"
#include "controls/fo_color_messages.h"
#include "controls/fo_sys_colors.h"
#include "controls/more_colors_dlg.h"
#include "modal_answer.h"
#include "support/pump_events.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Runs the dialog from the colour; check runs inside it, then the dialog is cancelled.
int RunDialog(CMoreColorsDlg& dialog, COLORREF colour, std::function<void(CMoreColorsDlg*)> check)
{
    // The colour is set before DoModal, since the dialog takes its start colour from here when it
    // opens.
    dialog.m_crColor = colour;
    // Queued first because DoModal blocks; the poll timer fires in the dialog's own event loop and
    // runs the check there.
    AnswerNextModal<CMoreColorsDlg>([check](CMoreColorsDlg* shown) {
        check(shown);
        // Without this the dialog would stay open and DoModal would never return; it also makes
        // the result IDCANCEL.
        shown->reject();
    });
    return dialog.DoModal();
}

TEST(MoreColorsDlgTest, ShowsTheColourAsTextsAndSwatch)
{
    CMoreColorsDlg dialog;
    EXPECT_EQ(RunDialog(dialog, 0x0000FF,
                        [](CMoreColorsDlg* shown) {
                            // COLORREF holds red in the low byte, so 0x0000FF is pure red, while
                            // both texts are written in the order red, green, blue.
                            EXPECT_EQ(shown->m_rgbText->text(), QStringLiteral("255,0,0"));
                            EXPECT_EQ(shown->m_hexText->text(), QStringLiteral("FF0000"));
                            EXPECT_EQ(shown->m_swatch->NewColor(), 0x0000FFu);
                            EXPECT_EQ(shown->m_swatch->StartColor(), 0x0000FFu);
                            EXPECT_EQ(shown->m_honeycomb.Palette()->GetCurrent(), 0x0000FFu);

                            // A report of the honeycomb becomes the new colour; the start stays.
                            shown->PostMessage(WM_FOCOLOR_CHOSEN, 0x00FF00, 0);
                            // A posted message is only queued, so the event loop has to run before
                            // its effect can be seen.
                            PumpFor(20ms);
                            EXPECT_EQ(shown->m_hexText->text(), QStringLiteral("00FF00"));
                            EXPECT_EQ(shown->m_swatch->NewColor(), 0x00FF00u);
                            EXPECT_EQ(shown->m_swatch->StartColor(), 0x0000FFu);
                        }),
              IDCANCEL);
}

TEST(MoreColorsDlgTest, EscapeWhilePickingEndsThePickingOnly)
{
    CMoreColorsDlg dialog;
    RunDialog(dialog, 0xFFFFFF, [](CMoreColorsDlg* shown) {
        const QPoint on = shown->m_picker->rect().center();
        // Only the press is sent, with no release, so the picker is still at work when Escape
        // arrives.
        QMouseEvent press(QEvent::MouseButtonPress, on, shown->m_picker->mapToGlobal(on), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(shown->m_picker, &press);
        EXPECT_TRUE(shown->IsPicking());
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(shown, &escape);
        EXPECT_FALSE(shown->IsPicking());
        // Escape would normally close a dialog, so the key must have been used up by ending the
        // picking.
        EXPECT_TRUE(shown->isVisible());
    });
}

TEST(MoreColorsDlgTest, CancelledStandardDialogChangesNothing)
{
    CMoreColorsDlg dialog;
    RunDialog(dialog, 0x336699, [](CMoreColorsDlg* shown) {
        // Prepared before the click, which does not return until the standard dialog has closed.
        // Green is selected and then rejected, so the colour must still be 0x336699 afterwards.
        AnswerNextModal<QColorDialog>([](QColorDialog* standard) {
            standard->setCurrentColor(Qt::green);
            standard->reject();
        }, shown);
        shown->m_customButton->click();
        EXPECT_EQ(shown->m_crColor, 0x336699u);
        // The same path with accept: now the colour is taken over, and the hex text reads 010203
        // in red, green, blue order.
        AnswerNextModal<QColorDialog>([](QColorDialog* standard) {
            standard->setCurrentColor(QColor(1, 2, 3));
            standard->accept();
        }, shown);
        shown->m_customButton->click();
        EXPECT_EQ(shown->m_crColor, RGB(1, 2, 3));
        EXPECT_EQ(shown->m_hexText->text(), QStringLiteral("010203"));
    });
}

TEST(MoreColorsDlgTest, ShallowScreensGetTheStandardDialogWhateverItsAnswer)
{
    CFOSysColors& sys = FoSysColors();
    // The colour system is shared by the whole program, so the real depth is kept here and put
    // back at the end.
    const int depth = sys.bitsPerPixel;
    sys.bitsPerPixel = 4;
    CMoreColorsDlg dialog;
    dialog.m_crColor = 0xFFFFFF;
    AnswerNextModal<QColorDialog>([](QColorDialog* standard) {
        standard->setCurrentColor(QColor(10, 20, 30));
        standard->reject();
    });
    // The result follows the rejection, yet the colour picked in the standard dialog is stored all
    // the same. Callers on such screens cannot take IDCANCEL to mean an unchanged m_crColor.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.m_crColor, RGB(10, 20, 30));
    EXPECT_FALSE(dialog.isVisible());
    sys.bitsPerPixel = depth;
}

}  // namespace
