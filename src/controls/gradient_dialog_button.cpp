/*
 * Creates the button as a child of dialog, so Qt deletes it with the dialog.
 */
#include "controls/gradient_dialog_button.h"

#include "controls/gradient_button.h"
#include "platform/text_encoding.h"

CGradientButton* GradientDialogButton(QWidget* dialog, int id, const char* text)
{
    auto* button = new CGradientButton(GbkToQString(text), dialog);
    button->setObjectName(QString::number(id));
    return button;
}
