#pragma once
// The spam-filter rules as the page and the rule editor show them: the texts of each choice (the
// index is the stored value) and what counts as the same rule.
#include "common/settings_records.h"

#include <array>
#include <string>

inline constexpr std::array<const char*, 4> kSpamScopeTexts = {"无", "广播发送时", "正常发送时", "插件消息时"};
inline constexpr std::array<const char*, 2> kSpamMatchTexts = {"相等内容时", "包含内容时"};
inline constexpr std::array<const char*, 3> kSpamFileTexts = {"无", "发送文件数为零时", "发送文件数非零时"};
inline constexpr std::array<const char*, 5> kSpamActionTexts = {
    "屏蔽", "屏蔽并保存内容至日志", "屏蔽(消息框提示信息)", "屏蔽并保存内容(提示信息)", "不屏蔽",
};

// The list's text of each stored value; a value without an entry shows the list's fallback:
// "无", "相等内容时", "无" and "不屏蔽".
std::string SpamScopeText(int value);
std::string SpamMatchText(int value);
std::string SpamFileText(int value);
std::string SpamActionText(int value);

// Two rules are the same when content and the four values are; the reply text does not count.
bool IsSameSpamRule(const SpamRuleRecord& a, const SpamRuleRecord& b);
