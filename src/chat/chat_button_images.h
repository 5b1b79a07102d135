#pragma once
// The pictures of the chat windows' tool buttons: an image of the skin's small list drawn on pure red
// and given to the button with red as its transparent colour.
class CHoverButton;

void GiveSkinImage(CHoverButton& button, int index);
