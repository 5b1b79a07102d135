/*
 * Looks a picture up in one box and puts it into another, by a different insert call for still and
 * animated ones.
 */
#include "chat/copy_picture_to_view.h"

#include "chat/msg_rich_edit.h"

void CopyPictureToView(const CMsgRichEdit* from, CMsgRichEdit* to, DWORD picId)
{
    if (from == nullptr || to == nullptr) return;
    BOOL animated = FALSE;
    const QImage bitmap = from->FindPicture(picId, &animated);
    if (!bitmap.isNull() && !animated) {
        to->InsertBitmap(bitmap, picId);
        return;
    }
    if (animated) to->InsertCustomFace(picId);
}
