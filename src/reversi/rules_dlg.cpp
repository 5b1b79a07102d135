/*
 * Builds the help box: one label for each text in the rules table, stacked above an OK and a
 * Cancel button that both just close it. Adding a paragraph to the table is enough to show it.
 */
#include "reversi/rules_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kRules[] = {
    u"黑白棋规则:\n    棋盘为8×8的方格布局，开局时在棋盘正中有摆好的四枚棋子，黑白各2枚，交叉放置，由执黑棋的一方先落子，"
    "棋子落在方格内。"_s,
    u"  落棋时要求必须放在与对方棋子相邻的空位上，并且所下的棋子和原有的己方棋子夹住对方的至少一个棋子(横、竖、斜向均"
    "可)，被夹住的棋子将变成己方的颜色。"_s,
    u"  如果玩家在棋盘上没有地方可以落子时，对手可以连续落子。双方都没有棋子可落时棋局结束，以棋子数目来计算胜负，棋子"
    "多的一方获胜。如果对局中出现棋盘上全部为同一颜色的棋子时，棋局也将结束，该颜色棋子的一方获胜。"_s,
    u"游戏目的:\n    游戏通过相互翻转对方的棋子，最后以棋盘上谁的棋子多来判断胜负。"_s,
};

}  // namespace

CRulesDlg::CRulesDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(u"帮助"_s);
    auto* layout = new QVBoxLayout(this);
    for (const QString& text : kRules) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        // Plain text keeps the line breaks and leading spaces of the rules as typed.
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(u"确定"_s, QDialogButtonBox::AcceptRole);
    buttons->addButton(u"取消"_s, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Only the width is fixed; the wrapped labels decide how tall the box becomes.
    setFixedWidth(460);
}
