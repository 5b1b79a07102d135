#pragma once
// A gradient button of a dialog, carrying its control id as its object name (tests find it so).
class CGradientButton;
class QWidget;

CGradientButton* GradientDialogButton(QWidget* dialog, int id, const char* text);
