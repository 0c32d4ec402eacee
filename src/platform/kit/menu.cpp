/*
 * Builds, searches and updates a tree of menu entries in memory, without drawing anything. Lookups
 * and bulk changes by key share one depth-first walk, while making an entry current uses separate
 * recursions that go through enabled entries only. What they leave behind is the current index and
 * the sub_open flag of each menu, which CurrentKey follows from the top menu down.
 */
#include "platform/kit/menu.h"

#include "platform/text/text.h"

namespace poread::platform {
namespace {

// Key 0 is "no key" (pull-down parents carry it), so it never matches.
bool Carries(const MenuItem& item, std::uint32_t key) {
  return key != 0 && !item.separator && item.key == key;
}

// Walks the tree depth first, in item order; `visit` returns true to stop.
template <typename MenuT, typename Visit>
bool Walk(MenuT& menu, Visit&& visit) {
  for (auto& item : menu.items) {
    if (visit(item)) return true;
    if (item.sub && Walk(*item.sub, visit)) return true;
  }
  return false;
}

// True when an enabled item with `key` is reachable through enabled items.
bool HasPath(const Menu& menu, std::uint32_t key) {
  for (const MenuItem& item : menu.items) {
    if (!item.Selectable()) continue;
    if (Carries(item, key) || (item.sub && HasPath(*item.sub, key))) return true;
  }
  return false;
}

// Sets the current path to the first enabled item with `key` reached through enabled
// items only; true when found below `menu`.
bool SelectPath(Menu& menu, std::uint32_t key) {
  for (std::size_t i = 0; i < menu.items.size(); ++i) {
    MenuItem& item = menu.items[i];
    if (!item.Selectable()) continue;
    if (Carries(item, key)) {
      menu.current = i;
      menu.sub_open = false;
      return true;
    }
    // Nothing is written on the way down. Once the match is found, each caller marks its own menu
    // as the recursion returns, so a branch without a match keeps its state.
    if (item.sub && SelectPath(*item.sub, key)) {
      menu.current = i;
      menu.sub_open = true;
      return true;
    }
  }
  return false;
}

// Closes every pull-down of the tree.
void CloseAll(Menu& menu) {
  menu.sub_open = false;
  for (auto& item : menu.items) {
    if (item.sub) CloseAll(*item.sub);
  }
}

}  // namespace

MenuItem::MenuItem(const MenuItem& other)
    : text(other.text),
      hot(other.hot),
      key(other.key),
      help(other.help),
      command(other.command),
      separator(other.separator),
      enabled(other.enabled),
      sub(other.sub ? std::make_unique<Menu>(*other.sub) : nullptr) {}

MenuItem& MenuItem::operator=(const MenuItem& other) {
  if (this != &other) {
    // The copy is finished before the old pull-down is freed, so assigning an entry from inside
    // this item's own tree works too.
    MenuItem copy(other);
    *this = std::move(copy);
  }
  return *this;
}

MenuItem::~MenuItem() = default;

char MenuItem::HotLetter() const {
  if (hot >= text.size()) return 0;
  return ToUpper(text[hot]);
}

void ParseMarkedLabel(std::string_view marked_text, std::string& text, std::size_t& hot) {
  text.clear();
  hot = std::string::npos;
  for (std::size_t i = 0; i < marked_text.size(); ++i) {
    char c = marked_text[i];
    if (c != kHotKeyMarker) {
      text.push_back(c);
      continue;
    }
    if (i + 1 >= marked_text.size()) break;  // a trailing marker marks nothing
    if (marked_text[i + 1] == kHotKeyMarker) {
      text.push_back(kHotKeyMarker);
      ++i;
      continue;
    }
    // The next character will land at text.size(), so that is the position to keep: "E~xit" gives
    // "Exit" with hot 1. Later single markers are dropped without moving it.
    if (hot == std::string::npos) hot = text.size();
  }
}

MenuItem& Menu::Add(std::string_view marked_text, std::uint32_t key, std::uint16_t help) {
  // The reference returned holds only until the next entry is added to this menu, since the vector
  // may move its elements.
  MenuItem& item = items.emplace_back();
  ParseMarkedLabel(marked_text, item.text, item.hot);
  item.key = key;
  item.help = help;
  return item;
}

void Menu::AddSeparator() {
  MenuItem& item = items.emplace_back();
  item.separator = true;
  item.enabled = false;
}

Menu& Menu::AddSub(MenuItem& item, MenuOrientation orientation, int row, int col) {
  // The sub-menu lives on the heap, so the returned reference survives growth of the item vector.
  // A pull-down this item had before is destroyed.
  item.sub = std::make_unique<Menu>();
  item.sub->orientation = orientation;
  item.sub->row = row;
  item.sub->col = col;
  return *item.sub;
}

int Menu::Enable(std::uint32_t key, bool on) {
  int found = 0;
  Walk(*this, [&](MenuItem& item) {
    if (Carries(item, key)) {
      item.enabled = on;
      ++found;
    }
    return false;
  });
  return found;
}

bool Menu::MakeCurrent(std::uint32_t key) {
  if (!HasPath(*this, key)) return false;  // a failed call must change nothing
  // The flags are cleared first because SelectPath sets only those on its own path. It cannot fail
  // here, as HasPath applies the same tests.
  CloseAll(*this);
  SelectPath(*this, key);
  return true;
}

int Menu::SetText(std::uint32_t key, std::string_view marked_text) {
  int found = 0;
  Walk(*this, [&](MenuItem& item) {
    if (Carries(item, key)) {
      ParseMarkedLabel(marked_text, item.text, item.hot);
      ++found;
    }
    return false;
  });
  return found;
}

const MenuItem* Menu::Find(std::uint32_t key) const {
  const MenuItem* hit = nullptr;
  Walk(*this, [&](const MenuItem& item) {
    if (!Carries(item, key)) return false;
    hit = &item;
    return true;
  });
  return hit;
}

MenuItem* Menu::Find(std::uint32_t key) {
  return const_cast<MenuItem*>(static_cast<const Menu*>(this)->Find(key));
}

const MenuItem* Menu::Current() const {
  return current < items.size() ? &items[current] : nullptr;
}

std::uint32_t Menu::CurrentKey() const {
  const Menu* menu = this;
  for (;;) {
    const MenuItem* item = menu->Current();
    if (item == nullptr) return 0;
    // An entry whose pull-down is open is passed over in favour of that pull-down's current entry;
    // an empty menu on the way gives 0.
    if (menu->sub_open && item->sub) {
      menu = item->sub.get();
      continue;
    }
    return item->key;
  }
}

}  // namespace poread::platform
