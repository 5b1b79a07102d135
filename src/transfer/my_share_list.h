#pragma once
// The user's own shares as the my-shares dialog edits them: the stored list ("%d::%s" items of share id
// and full path joined by "||") read into rows, items added by path, ticked rows removed, and the list
// joined again for storing. Every item added takes the next share id; loading raises the next id above
// every id loaded, so ids stay unique across saving and loading. Each row keeps the pins of its path,
// taken when it was added, and says why it is not served when it is not, or what of it is not.
#include "net/share_rules.h"

#include <cstdint>
#include <string>
#include <vector>

struct MyShare {
    bool ticked = false;
    bool isFile = false;
    std::string name;  // the item's own name
    std::string path;
    std::uint64_t size = 0;  // files only
    int id = 0;
    FolderPins pins;
    ShareRefusal refusal = ShareRefusal::kNone;
    std::vector<std::string> ownPlaces;  // the program's own places inside it, which it serves without
};

class MyShareList {
public:
    // nextId: the stored next share id, raised as ids are given and loaded.
    explicit MyShareList(int* nextId) : m_nextId(nextId) {}

    // Replaces the rows with the readable items of the stored text, with their stored pins (pinned now
    // when stored without); items that are not exactly an id and a path, that vanished or that repeat a
    // listed path are left out.
    void Load(const std::string& stored, const std::string& storedPins);
    // Appends the item at path with the next id, its path pinned now; false when it cannot be read or
    // is listed already. A listed item that is refused is pinned again where it is now.
    bool Add(const std::string& path);
    void RemoveTicked();
    void TickAll(bool ticked);
    int TickedCount() const;

    // The stored text of the rows, in their order; an item that would make it reach the room of the
    // store is left out with all after it, and their paths go to leftOut when given.
    std::string Joined(std::vector<std::string>* leftOut = nullptr) const;
    // The stored pins of the rows.
    std::string JoinedPins() const;

    std::vector<MyShare>& Rows() { return m_rows; }
    const std::vector<MyShare>& Rows() const { return m_rows; }

private:
    bool Append(const std::string& path, int id, FolderPins pins);

    int* m_nextId;
    std::vector<MyShare> m_rows;
};

// The outcome of changing the share password: the new scrambled form is stored only on kChanged.
enum class SharePasswordChange { kChanged, kRepeatDiffers, kOldWrong };

// Checks the typed old password against the stored one (when one is stored) and that the new one was
// typed twice alike; on success stored becomes the scrambled new password (empty: no password).
SharePasswordChange ChangeSharePassword(const std::string& typedOld, const std::string& typedNew,
                                        const std::string& repeated, std::string* stored);
