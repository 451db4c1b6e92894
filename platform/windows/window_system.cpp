/*
 * Builds a tree of child windows inside native top-level windows from the back-end and runs their
 * painting, input, timers and message loop. PumpOnce drives it: native input is read into input_,
 * TakeMessage translates it into queue_ and yields one message, or else a paint or a timer tick,
 * and Dispatch hands that to a window procedure. Hit testing and Present share a map per top-level
 * window that tells which window owns each pixel; layout changes mark it stale and the next use
 * rebuilds it. Windows are named by id and looked up through Find. The mutex guards just the
 * posted tasks and the quit state, so the rest belongs to the loop's thread.
 */
#include "platform/windows/window_system.h"

#include <algorithm>

namespace platform {

// Areas that merely touch do not overlap and give the default empty Area. {0,0,10,10} with
// {5,5,10,10} gives {5,5,5,5}; with {10,0,10,10} it gives {0,0,0,0}.
Area Intersect(const Area& a, const Area& b) {
  int left = std::max(a.x, b.x), top = std::max(a.y, b.y);
  int right = std::min(a.x + a.width, b.x + b.width);
  int bottom = std::min(a.y + a.height, b.y + b.height);
  if (right <= left || bottom <= top) return {};
  return {left, top, right - left, bottom - top};
}

// The box may hold points of neither side: {0,0,2,2} and {8,8,2,2} give {0,0,10,10}. A dirty area
// built this way can therefore cover more than was invalidated.
Area Union(const Area& a, const Area& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  int right = std::max(a.x + a.width, b.x + b.width);
  int bottom = std::max(a.y + a.height, b.y + b.height);
  return {left, top, right - left, bottom - top};
}

// Makes a new object at each call. ApplyCursor compares shapes by pointer, so two arrows from here
// count as different cursors.
std::shared_ptr<CursorShape> CursorShape::Of(System kind) {
  auto shape = std::make_shared<CursorShape>();
  shape->system = kind;
  return shape;
}

// The state of one window, top-level or child. Parent and children are linked by id and not by
// pointer, so a link to a destroyed window shows up as a null from Find.
struct WindowSystem::Window {
  // A copy of what Create was given. SetParent rewrites options.parent, which is the link that
  // walks up the tree follow.
  WindowOptions options;
  Area area;  // parent client coordinates, or the screen for a top-level window
  bool visible = false;
  // The window has a native window of its own. It may still have a parent, as tips and menus do;
  // walks such as RootOf stop here all the same.
  bool isRoot = false;
  bool maximised = false;  // a top-level window the window manager holds maximised
  // Taken from a growing counter at creation, showing and reparenting, so each of these puts the
  // window above its siblings of the same topmost setting.
  uint64_t order = 0;  // stacking among siblings: higher is above
  bool timer = false;
  Millis timerFrom = 0;  // when the running timer period began
  Millis timerDue = 0;
  // One bounding box in the window's own coordinates, empty when nothing needs painting.
  // TakeMessage clears it when it makes the Paint message.
  Area dirty;
  // Null: ApplyCursor goes on to the parent's cursor.
  std::shared_ptr<CursorShape> cursor;
  // In order of joining the parent, not of stacking. Children with a native window are listed too,
  // so painting and invalidating must skip those.
  std::vector<WindowId> children;
  // A child's shape, one byte a pixel from its top-left (1 inside); empty: its whole rectangle.
  std::vector<uint8_t> shape;
  // The row length of the shape, 0 without one.
  int shapeWidth = 0;
};

// A top-level window and the map of which window owns each of its pixels.
struct WindowSystem::Root {
  // Window ids row by row, width * height of them; 0 everywhere while the top-level window is
  // hidden.
  std::vector<WindowId> owner;
  int width = 0, height = 0;
  // Must be checked before owner, width or height is read: they describe the old layout until
  // Relayout has run.
  bool stale = true;
};

namespace {
// Not owned; the destructor clears it when it points to the system being destroyed.
WindowSystem* current = nullptr;
}

WindowSystem* WindowSystem::Current() { return current; }
void WindowSystem::SetCurrent(WindowSystem* system) { current = system; }

WindowSystem::WindowSystem(std::unique_ptr<WindowBackend> backend, Clock& clock)
    : backend_(std::move(backend)), clock_(clock), lastActivity_(clock.Now()) {}

// Takes down the native windows without sending Destroy messages, so procedures do not hear of the
// end from here.
WindowSystem::~WindowSystem() {
  if (current == this) current = nullptr;
  for (auto& [id, root] : roots_) backend_->DestroyWindow(id);
}

WindowSystem::Window* WindowSystem::Find(WindowId id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

const WindowSystem::Window* WindowSystem::Find(WindowId id) const {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

// --- Windows ---

WindowId WindowSystem::Create(const WindowOptions& options) {
  // A parent that is named but unknown makes the creation fail, rather than turning the window
  // into a top-level one.
  Window* parent = options.parent ? Find(options.parent) : nullptr;
  if (options.parent && !parent) return 0;
  auto window = std::make_unique<Window>();
  window->options = options;
  window->area = {options.x, options.y, std::max(0, options.width), std::max(0, options.height)};
  // A child with ownWindow gets a native window too, yet keeps its parent for cursor lookup and
  // destruction.
  window->isRoot = !parent || options.ownWindow;
  window->order = nextOrder_++;
  WindowId id = nextId_++;
  if (window->isRoot) {
    const WindowRole top = options.decorated ? WindowRole::Decorated : WindowRole::Normal;
    // Without a parent the role is Normal or Decorated. With one, the window is a Menu or a Tip,
    // and options.decorated has no effect.
    const WindowRole role = !parent ? top : options.menu ? WindowRole::Menu : WindowRole::Tip;
    // A failure returns before the tree is touched, so nothing needs undoing; the id is simply
    // used up.
    if (!backend_->CreateWindow(id, options.title, window->area, role)) return 0;
    // The back-end knows native windows alone, so an owner that is a child is replaced by its
    // top-level window.
    if (!parent && Find(options.owner)) backend_->SetOwner(id, RootOf(options.owner));
    roots_[id] = std::make_unique<Root>();
  }
  if (parent) parent->children.push_back(id);
  windows_[id] = std::move(window);
  // Must follow the insertion into windows_, because StartTimer looks the window up by id.
  if (options.timerAtCreation) StartTimer(id);
  return id;
}

// Takes the subtree down from the leaves up, then removes the id from the other places that keep
// it: capture, focus, key grab and queue.
void WindowSystem::Destroy(WindowId id) {
  Window* window = Find(id);
  if (!window) return;
  // Loops over a copy, because each child erases itself from this list as it goes.
  for (WindowId child : std::vector<WindowId>(window->children)) Destroy(child);
  WindowMessage message;
  message.kind = MessageKind::Destroy;
  message.window = id;
  // Sent directly while the window can still be found, so its procedure can ask for its geometry
  // or parent. Its children are gone by then.
  Dispatch(message);
  // Removed after the dispatch, or the window's own procedure would miss its Destroy message.
  ownProcedures_.erase(id);
  // Has to come before the window leaves windows_, since MarkLayout walks up from it to find the
  // map to rebuild.
  MarkLayout(id);
  if (Window* parent = Find(window->options.parent)) std::erase(parent->children, id);
  if (window->isRoot) {
    backend_->DestroyWindow(id);
    roots_.erase(id);
  }
  // Goes through ReleaseCapture, so that the back-end lets go of the pointer as well.
  if (capture_ == id) ReleaseCapture();
  if (keyboardFocus_ == id) keyboardFocus_ = 0;
  if (keyGrab_ == id) keyGrab_ = 0;
  std::erase_if(queue_, [id](const WindowMessage& m) { return m.window == id; });
  windows_.erase(id);
}

// A minimized window counts as shown: the back-end gets shown and minimized together, and visible
// becomes true.
void WindowSystem::Show(WindowId id, ShowMode mode) {
  Window* window = Find(id);
  if (!window) return;
  bool shown = mode != ShowMode::Hide;
  if (window->isRoot) backend_->Show(id, shown, mode == ShowMode::Minimized);
  // Normal on a window already visible still brings it to the front and repaints it; other modes
  // that change nothing stop here.
  if (window->visible != shown || mode == ShowMode::Normal) {
    window->visible = shown;
    MarkLayout(id);
    if (shown) {
      window->order = nextOrder_++;
      InvalidateAll(id);
    } else if (Window* parent = Find(window->options.parent); parent && !window->isRoot) {
      // Hiding a child uncovers its parent, which has to paint that area. A native window lies
      // outside the parent's frame and uncovers nothing there.
      Invalidate(window->options.parent, window->area);
    }
  }
}

bool WindowSystem::Visible(WindowId id) const {
  const Window* window = Find(id);
  return window && window->visible;
}

// Negative sizes become 0, and an unchanged area does nothing, not even a Size message. That
// message goes out last because its procedure may destroy the window, which is not touched
// afterwards.
void WindowSystem::Move(WindowId id, int x, int y, int width, int height) {
  Window* window = Find(id);
  if (!window) return;
  Area old = window->area;
  Area now{x, y, std::max(0, width), std::max(0, height)};
  if (old == now) return;
  window->area = now;
  if (window->isRoot) {
    backend_->Place(id, now);
  } else if (window->options.parent) {
    // The parent repaints the place that was left; the new place is covered by InvalidateAll
    // below.
    Invalidate(window->options.parent, old);
  }
  MarkLayout(id);
  InvalidateAll(id);
  // As a system window hears of its new size at once, before the call returns.
  if (old.width != now.width || old.height != now.height) DispatchSize(id, now);
}

// Calls the procedure at once instead of queueing. The message's x and y carry the width and
// height.
void WindowSystem::DispatchSize(WindowId id, const Area& now) {
  WindowMessage message;
  message.kind = MessageKind::Size;
  message.window = id;
  message.x = now.width;
  message.y = now.height;
  Dispatch(message);
}

bool WindowSystem::Maximised(WindowId id) const {
  const Window* window = Find(id);
  return window && window->isRoot && window->maximised;
}

void WindowSystem::SetMaximised(WindowId id, bool maximised) {
  Window* window = Find(id);
  if (!window || !window->isRoot) return;
  // Following what the manager just did asks it nothing.
  if (window->maximised == maximised) return;
  // Becomes true only when the back-end took a request to maximise. A refusal, or any request to
  // restore, leaves it false.
  window->maximised = backend_->SetMaximised(id, maximised) && maximised;
}

// Records an area for a top-level window as Move does, but without calling Place, so nothing is
// asked of the back-end.
void WindowSystem::Adopt(WindowId id, const Area& area) {
  Window* window = Find(id);
  if (!window || !window->isRoot) return;
  const Area old = window->area;
  const Area now{area.x, area.y, std::max(0, area.width), std::max(0, area.height)};
  window->area = now;
  // Held already (the program asked for it first): the back-end's frame may have been painted
  // at the size before, so the window is painted again all the same.
  InvalidateAll(id);
  if (now == old) return;
  MarkLayout(id);
  if (old.width != now.width || old.height != now.height) DispatchSize(id, now);
}

// Sends the recorded area to the back-end again. This can undo a size given from outside, because
// translating Resized leaves the recorded area alone.
void WindowSystem::PlaceAgain(WindowId id) {
  const Window* window = Find(id);
  if (window && window->isRoot) backend_->Place(id, window->area);
}

Area WindowSystem::Geometry(WindowId id) const {
  const Window* window = Find(id);
  return window ? window->area : Area{};
}

WindowId WindowSystem::Parent(WindowId id) const {
  const Window* window = Find(id);
  return window ? window->options.parent : 0;
}

// The window keeps its x and y, which from now on count from the new parent's corner. Top-level
// windows cannot be moved into a parent.
bool WindowSystem::SetParent(WindowId id, WindowId parentId) {
  Window* window = Find(id);
  Window* parent = Find(parentId);
  if (!window || !parent || window->isRoot) return false;
  // Walks up from the new parent. Meeting the window itself would close a ring, and walks such as
  // RootOf would then not end; this also refuses a window as its own parent.
  for (WindowId above = parentId; above != 0; above = Parent(above))
    if (above == id) return false;
  if (window->options.parent == parentId) return true;
  if (Window* old = Find(window->options.parent)) {
    std::erase(old->children, id);
    Invalidate(window->options.parent, window->area);
  }
  // Marked once before and once after the link changes, since the old and the new parent may lie
  // in different top-level windows.
  MarkLayout(id);
  window->options.parent = parentId;
  window->order = nextOrder_++;
  parent->children.push_back(id);
  MarkLayout(id);
  InvalidateAll(id);
  return true;
}

const std::string& WindowSystem::Title(WindowId id) const {
  // Lets an unknown id return a reference that stays valid after the call.
  static const std::string none;
  const Window* window = Find(id);
  return window ? window->options.title : none;
}

// Raises the native window that holds the given one; the stacking among child siblings does not
// change.
void WindowSystem::Raise(WindowId id) {
  WindowId root = RootOf(id);
  if (root) backend_->Raise(root);
}

void WindowSystem::SetShape(WindowId id, int width, int height,
                            const std::vector<uint8_t>& inside) {
  Window* window = Find(id);
  if (!window) return;
  if (window->isRoot) return backend_->SetShape(id, width, height, inside);
  // A child's shape is kept here: its pixels outside it stay its parent's, to see and to click.
  const bool whole = width > 0 && height > 0 && inside.size() >= static_cast<size_t>(width) * height;
  // A mask with too few bytes for width * height counts as none, and the window is its whole
  // rectangle again. Surplus bytes are cut off below.
  window->shape = whole ? inside : std::vector<uint8_t>{};
  window->shapeWidth = whole ? width : 0;
  if (window->shape.size() > static_cast<size_t>(width) * height)
    window->shape.resize(static_cast<size_t>(width) * height);
  MarkLayout(id);
}

// Takes coordinates in the window itself, not negative. Points beyond the mask are outside, so a
// window larger than its mask shows just the masked part.
bool WindowSystem::InsideShape(const Window& window, int x, int y) {
  if (window.shape.empty()) return true;
  // Without this test an x past the row's end would read the next row: with a width of 4, x 5 and
  // y 0 would land on x 1 of row 1.
  if (x >= window.shapeWidth) return false;
  const size_t at = static_cast<size_t>(y) * window.shapeWidth + x;
  return at < window.shape.size() && window.shape[at] != 0;
}

void WindowSystem::StartTimer(WindowId id) {
  Window* window = Find(id);
  // Starting a running timer keeps its present period instead of putting the tick off.
  if (!window || window->timer) return;
  window->timer = true;
  window->timerFrom = clock_.Now();
  window->timerDue = window->timerFrom + kTimerInterval;
}

void WindowSystem::StopTimer(WindowId id) {
  if (Window* window = Find(id)) window->timer = false;
}

bool WindowSystem::TimerRunning(WindowId id) const {
  const Window* window = Find(id);
  return window && window->timer;
}

// --- Tree geometry ---

WindowId WindowSystem::RootOf(WindowId id) const {
  // Climbs to the nearest window with a native window, which may be the given one. An unknown id
  // or a broken link gives 0.
  const Window* window = Find(id);
  while (window && !window->isRoot) {
    id = window->options.parent;
    window = Find(id);
  }
  return window ? id : 0;
}

// Adds up the offsets below the top-level window, whose own area is in screen coordinates and so
// is left out. A button at 10,20 in a panel at 5,5 gives 15,25.
void WindowSystem::OriginInRoot(WindowId id, int& x, int& y) const {
  x = y = 0;
  const Window* window = Find(id);
  while (window && !window->isRoot) {
    x += window->area.x;
    y += window->area.y;
    window = Find(window->options.parent);
  }
}

// One hidden window on the way up hides all below it. The walk ends at the native window, so a tip
// does not depend on its parent being visible.
bool WindowSystem::ShownInRoot(WindowId id) const {
  const Window* window = Find(id);
  while (window) {
    if (!window->visible) return false;
    if (window->isRoot) return true;
    window = Find(window->options.parent);
  }
  return false;
}

// Cheap enough to call at every change: several changes in a row cost one Relayout at the next
// use.
void WindowSystem::MarkLayout(WindowId id) {
  auto root = roots_.find(RootOf(id));
  if (root != roots_.end()) root->second->stale = true;
}

// Paints window ids instead of pixels: each visible window over its parent, clipped to it,
// siblings in stacking order (topmost children last).
void WindowSystem::Relayout(Root& root) {
  root.stale = false;
  WindowId rootId = 0;
  // A Root does not hold its own id, so it is searched for by address.
  for (auto& [id, r] : roots_)
    if (r.get() == &root) rootId = id;
  const Window* top = Find(rootId);
  if (!top) return;
  root.width = top->area.width;
  root.height = top->area.height;
  // A hidden top-level window gets a map of zeros, so HitTest finds nothing in it.
  root.owner.assign(static_cast<size_t>(root.width) * root.height, top->visible ? rootId : 0);
  // A std::function, because the lambda calls itself for the children.
  std::function<void(const Window&, const Area&, int, int)> paint =
      [&](const Window& parent, const Area& clip, int ox, int oy) {
        std::vector<std::pair<std::pair<bool, uint64_t>, WindowId>> stack;
        for (WindowId child : parent.children) {
          const Window* w = Find(child);
          if (w && w->visible && !w->isRoot)
            stack.push_back({{w->options.topmost, w->order}, child});
        }
        // Pairs compare topmost first, then order: {false, 9} is painted before {true, 3}, so the
        // topmost window ends up above although its order is lower.
        std::sort(stack.begin(), stack.end());
        for (auto& [key, child] : stack) {
          const Window& w = *Find(child);
          Area inRoot{ox + w.area.x, oy + w.area.y, w.area.width, w.area.height};
          // The clip already carries the bounds of every ancestor, which also keeps the row and
          // column indices below inside the map.
          Area visible = Intersect(inRoot, clip);
          for (int y = visible.y; y < visible.y + visible.height; ++y) {
            auto row = root.owner.begin() + static_cast<size_t>(y) * root.width;
            for (int x = visible.x; x < visible.x + visible.width; ++x)
              if (InsideShape(w, x - inRoot.x, y - inRoot.y)) row[x] = child;
          }
          // Runs after the window's own pixels, so its children overwrite them. The clip passed on
          // is a rectangle: the window's shape does not trim its children.
          if (!visible.Empty()) paint(w, visible, inRoot.x, inRoot.y);
        }
      };
  if (top->visible) paint(*top, {0, 0, root.width, root.height}, 0, 0);
}

// Takes coordinates in the top-level window. The answer is 0 outside it, and reading the map makes
// the cost independent of the number of windows unless it is stale.
WindowId WindowSystem::HitTest(WindowId rootId, int x, int y) {
  auto it = roots_.find(rootId);
  if (it == roots_.end()) return 0;
  Root& root = *it->second;
  if (root.stale) Relayout(root);
  if (x < 0 || y < 0 || x >= root.width || y >= root.height) return 0;
  return root.owner[static_cast<size_t>(y) * root.width + x];
}

WindowId WindowSystem::WindowAtCursor() const {
  WindowId root = backend_->MouseFocus();
  int x = 0, y = 0;
  if (!root || !backend_->GlobalMouse(x, y)) return 0;
  const Window* top = Find(root);
  if (!top) return 0;
  // The cast is needed because HitTest may rebuild a stale map, which changes no visible state of
  // the windows.
  return const_cast<WindowSystem*>(this)->HitTest(root, x - top->area.x, y - top->area.y);
}

// With a top-level window at 100,100 and a child at 10,20 in it, the screen point 115,125 becomes
// 5,5. An unknown id leaves the point as it is.
void WindowSystem::ScreenToClient(WindowId id, int& x, int& y) const {
  const Window* top = Find(RootOf(id));
  int ox = 0, oy = 0;
  OriginInRoot(id, ox, oy);
  x -= (top ? top->area.x : 0) + ox;
  y -= (top ? top->area.y : 0) + oy;
}

// --- Pixels ---

namespace {

// BGR bytes to the frame's 32-bit pixels; the usual layout (red at 16, blue at 0) in a loop of
// constants that the compiler unrolls.
void ConvertRun(const uint8_t* bgr, uint32_t* out, int count, const Frame& frame) {
  const int rs = frame.redShift, gs = frame.greenShift, bs = frame.blueShift;
  // Bytes 0x10, 0x20, 0x30 become 0x00302010 here; the loop after this branch serves other channel
  // orders.
  if (rs == 16 && gs == 8 && bs == 0) {
    for (int i = 0; i < count; ++i, bgr += 3)
      out[i] = uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | uint32_t{bgr[0]};
    return;
  }
  for (int i = 0; i < count; ++i, bgr += 3)
    out[i] = uint32_t{bgr[2]} << rs | uint32_t{bgr[1]} << gs | uint32_t{bgr[0]} << bs;
}

}  // namespace

// Copies an image whose top-left goes to x, y of the window into the native frame, writing just
// the pixels that the map gives to this window. Children and siblings in front therefore need no
// repainting afterwards.
void WindowSystem::Present(WindowId id, const uint8_t* bgr, int stride, int width, int height,
                           int x, int y) {
  WindowId rootId = RootOf(id);
  auto it = roots_.find(rootId);
  if (it == roots_.end() || !bgr || !ShownInRoot(id)) return;
  Root& root = *it->second;
  // The owner map and the root's size are both read below, so they must be current.
  if (root.stale) Relayout(root);
  int ox = 0, oy = 0;
  OriginInRoot(id, ox, oy);
  Area target = Intersect({ox + x, oy + y, width, height}, {0, 0, root.width, root.height});
  Frame frame = backend_->LockFrame(rootId);
  if (target.Empty() || !frame.pixels) return;
  // The frame can differ from the recorded window size, for example around a resize; without this
  // clip rows or columns could be written past its end.
  target = Intersect(target, {0, 0, frame.width, frame.height});
  for (int row = target.y; row < target.y + target.height; ++row) {
    // Steps over the part of the image that was clipped away. With x = -4 in a window at the
    // root's left edge, target.x is 0 and the row starts 4 pixels, or 12 bytes, in.
    const uint8_t* p = bgr + static_cast<size_t>(row - oy - y) * stride + 3 * (target.x - ox - x);
    // The map's rows are root.width long while the frame's are pitch long, so the two need
    // separate offsets.
    const WindowId* owners = root.owner.data() + static_cast<size_t>(row) * root.width + target.x;
    uint32_t* out = frame.pixels + static_cast<size_t>(row) * frame.pitch + target.x;
    // Run by run of pixels this window shows; what a child or sibling covers stays as it is.
    for (int col = 0; col < target.width;) {
      if (owners[col] != id) {
        ++col;
        continue;
      }
      int end = col + 1;
      while (end < target.width && owners[end] == id) ++end;
      ConvertRun(p + 3 * col, out + col, end - col, frame);
      col = end;
    }
  }
  // While a CommitBatch is open the pixels are already in the frame, but showing them waits for
  // ReleaseCommits.
  if (commitHolds_ > 0)
    heldCommits_[rootId].push_back(target);
  else
    backend_->CommitFrame(rootId, target);
}

// Batches nest: just the release that brings the count to 0 shows the areas. A release without a
// hold does nothing.
void WindowSystem::ReleaseCommits() {
  if (commitHolds_ == 0 || --commitHolds_ > 0) return;
  std::map<WindowId, std::vector<Area>> held;
  // Empties the shared map before the back-end is called, so areas are committed once.
  held.swap(heldCommits_);
  // A window may have been destroyed while its areas were held; those are dropped.
  for (auto& [root, areas] : held)
    if (roots_.count(root)) backend_->CommitFrames(root, areas);
}

// Holds commits for the life of the object. A null system is accepted and makes both ends do
// nothing.
CommitBatch::CommitBatch(WindowSystem* system) : system_(system) {
  if (system_) system_->HoldCommits();
}

CommitBatch::~CommitBatch() {
  if (system_) system_->ReleaseCommits();
}

// Hidden windows gather dirty areas as well; TakeMessage leaves them waiting until the window is
// shown.
void WindowSystem::Invalidate(WindowId id, const Area& area) {
  Window* window = Find(id);
  if (!window) return;
  Area clipped = Intersect(area, {0, 0, window->area.width, window->area.height});
  window->dirty = Union(window->dirty, clipped);
  // The children lying under the area show through it too.
  for (WindowId child : window->children) {
    Window* w = Find(child);
    if (!w || w->isRoot) continue;
    // Translated into the child's coordinates: area {0,0,50,50} over a child at {40,40,20,20}
    // gives the part {40,40,10,10}, which is {0,0,10,10} for the child.
    Area part = Intersect(clipped, w->area);
    if (!part.Empty()) Invalidate(child, {part.x - w->area.x, part.y - w->area.y, part.width,
                                          part.height});
  }
}

void WindowSystem::InvalidateAll(WindowId id) {
  const Window* window = Find(id);
  if (window) Invalidate(id, {0, 0, window->area.width, window->area.height});
}

// With {0,0,10,10} queued, validating {0,0,20,20} clears it. Validating {0,0,10,5} does not, since
// the union is larger than that area.
void WindowSystem::Validate(WindowId id, const Area& area) {
  Window* window = Find(id);
  if (!window || window->dirty.Empty()) return;
  // Only an area that covers the queued one clears it; a partial one leaves the box as it is.
  if (Union(window->dirty, area) == area) window->dirty = {};
}

Area WindowSystem::DirtyArea(WindowId id) const {
  const Window* window = Find(id);
  return window ? window->dirty : Area{};
}

// --- Input state and cursors ---

bool WindowSystem::SetCapture(WindowId id) {
  if (!Find(id)) return false;
  // A new capture replaces an earlier one; there is no stack to return to.
  capture_ = id;
  backend_->CaptureMouse(true);
  return true;
}

void WindowSystem::ReleaseCapture() {
  if (!capture_) return;
  capture_ = 0;
  backend_->CaptureMouse(false);
}

void WindowSystem::SetClassCursor(WindowId id, std::shared_ptr<CursorShape> cursor) {
  if (Window* window = Find(id)) window->cursor = std::move(cursor);
}

std::shared_ptr<CursorShape> WindowSystem::ClassCursor(WindowId id) const {
  const Window* window = Find(id);
  return window ? window->cursor : nullptr;
}

// A null cursor ends the override. Applying it to the last pointer window makes the change show
// without waiting for the mouse to move.
void WindowSystem::SetOverrideCursor(std::shared_ptr<CursorShape> cursor) {
  override_ = std::move(cursor);
  ApplyCursor(lastPointerWindow_);
}

// Bypasses the override and class cursors. It lasts until ApplyCursor next finds a different
// shape, which can be at the next mouse move.
void WindowSystem::ShowCursorNow(std::shared_ptr<CursorShape> cursor) {
  if (!cursor) return;
  shownCursor_ = std::move(cursor);
  shownFrame_ = 0;
  frameSince_ = clock_.Now();
  backend_->SetCursor(*shownCursor_, 0);
}

// The override, else the class cursor of the window or its nearest ancestor, else the arrow.
void WindowSystem::ApplyCursor(WindowId id) {
  std::shared_ptr<CursorShape> shape = override_;
  // Follows parents past native windows too, so a menu or tip without a cursor takes its parent's.
  for (const Window* w = Find(id); !shape && w; w = Find(w->options.parent)) shape = w->cursor;
  if (!shape) {
    // One shared arrow, so that the pointer comparison below recognises it on the next call.
    static const std::shared_ptr<CursorShape> arrow = CursorShape::Of(CursorShape::System::Arrow);
    shape = arrow;
  }
  // Called at each mouse move, so without this test an animated cursor would start again from its
  // first frame every time.
  if (shape == shownCursor_) return;
  shownCursor_ = shape;
  shownFrame_ = 0;
  frameSince_ = clock_.Now();
  backend_->SetCursor(*shape, 0);
}

std::optional<Millis> WindowSystem::NextCursorFrame() const {
  if (!shownCursor_ || shownCursor_->frames.size() < 2) return std::nullopt;
  // Frames last at least 20 ms; a duration of 0 would otherwise leave the loop no time to sleep.
  return frameSince_ + std::max<Millis>(shownCursor_->frames[shownFrame_].duration, 20);
}

void WindowSystem::AnimateCursor() {
  std::optional<Millis> next = NextCursorFrame();
  Millis now = clock_.Now();
  if (!next || now < *next) return;
  // Advances one frame however late the call is, and returns to the first after the last. Missed
  // frames are not caught up.
  shownFrame_ = (shownFrame_ + 1) % shownCursor_->frames.size();
  frameSince_ = now;
  backend_->SetCursor(*shownCursor_, shownFrame_);
}

// --- Input translation ---

// Input is only read here: a click read while a handler still runs must not be aimed with the
// capture or windows of that moment (the release before it may end the capture, the press
// before it may open the window it lands in). New input is read only once what was read before
// has been handled, so a window manager's ping is answered after the program acted on the input
// that came before it.
void WindowSystem::TakeInput() {
  if (!input_.empty()) return;
  BackendInput input;
  while (backend_->Poll(input)) {
    lastActivity_ = clock_.Now();
    input_.push_back(std::move(input));
    // Gives the next Poll a fresh record, since the moved-from one may hold leftover values.
    input = BackendInput();
  }
}

// Turns one input record into no, one or several queued messages, or acts on it directly. At the
// end a message is queued only if its window still exists.
void WindowSystem::Translate(const BackendInput& input) {
  using Kind = BackendInput::Kind;
  // Other records bring the current state of the modifier keys; these three leave the last known
  // state alone.
  if (input.kind != Kind::None && input.kind != Kind::Quit && input.kind != Kind::DropFile) {
    modifiers_ = (input.shift ? uint32_t{kShiftHeld} : 0u) |
                 (input.control ? uint32_t{kControlHeld} : 0u) | (input.alt ? uint32_t{kAltHeld} : 0u) |
                 (input.logo ? uint32_t{kLogoHeld} : 0u);
  }
  WindowMessage message;
  message.window = input.window;
  switch (input.kind) {
    case Kind::MouseMove:
    case Kind::MouseButton:
      TranslateMouse(input);
      return;
    case Kind::Wheel: {
      message.kind = MessageKind::MouseWheel;
      message.wheelDelta = input.wheel;
      // The wheel goes to the focused child when it lies in the window that got the input,
      // otherwise to that window itself.
      message.window = keyboardFocus_ && RootOf(keyboardFocus_) == input.window ? keyboardFocus_
                                                                               : input.window;
      message.keyFlags = buttons_ | modifiers_;
      break;
    }
    case Kind::Key:
    case Kind::Text:
      TranslateKey(input);
      return;
    case Kind::DropFile:
      // Paths arrive one record at a time and are gathered until DropDone sends them as one
      // message.
      pendingDrop_.push_back(input.text);
      return;
    case Kind::DropDone:
      message.kind = MessageKind::DropFiles;
      message.files = std::move(pendingDrop_);
      // A moved-from vector has no guaranteed content, so it is cleared before the next drop.
      pendingDrop_.clear();
      if (message.files.empty()) return;
      break;
    case Kind::FocusLost:
      message.kind = MessageKind::CancelMode;
      // Forgets held buttons, so later key flags and TickInterval do not take them as still down.
      buttons_ = 0;
      break;
    case Kind::Close:
      message.kind = MessageKind::Close;
      break;
    case Kind::Destroyed:  // gone already: its procedures learn it as from Destroy
      Destroy(input.window);
      return;
    case Kind::Minimized:
    case Kind::Restored:
    case Kind::Maximized: {
      // Minimizing leaves the maximised state as it was, since the window may come back to it.
      if (input.kind != Kind::Minimized)
        if (Window* window = Find(input.window); window && window->isRoot)
          window->maximised = input.kind == Kind::Maximized;
      message.kind = MessageKind::Size;
      message.sizeType = input.kind == Kind::Minimized   ? SizeType::Minimized
                         : input.kind == Kind::Maximized ? SizeType::Maximized
                                                         : SizeType::Restored;
      Area area = Geometry(input.window);
      // A minimized window reports 0 by 0, although its recorded area keeps the real size.
      message.x = input.kind == Kind::Minimized ? 0 : area.width;
      message.y = input.kind == Kind::Minimized ? 0 : area.height;
      break;
    }
    case Kind::Moved: {
      // The program's own moves keep the place already; others (the window manager's, another
      // client's) are learnt here, so that what is placed from the window follows it.
      Window* window = Find(input.window);
      if (!window || !window->isRoot || (window->area.x == input.x && window->area.y == input.y))
        return;
      window->area.x = input.x;
      window->area.y = input.y;
      message.kind = MessageKind::Move;
      message.x = input.x;
      message.y = input.y;
      break;
    }
    case Kind::Resized: {
      // The program takes the size (Move) or gives the window its own again (PlaceAgain).
      const Window* window = Find(input.window);
      if (!window || !window->isRoot ||
          (window->area.width == input.x && window->area.height == input.y))
        return;
      // The recorded area still holds the old size when this message is handled, so the procedure
      // can compare the two.
      message.kind = MessageKind::Resized;
      message.x = input.x;
      message.y = input.y;
      break;
    }
    case Kind::Exposed: {
      // InvalidateAll alone misses children that lie outside their parent or have a native window,
      // so the whole subtree is visited.
      std::function<void(WindowId)> all = [&](WindowId id) {
        InvalidateAll(id);
        if (const Window* w = Find(id))
          for (WindowId child : w->children) all(child);
      };
      all(input.window);
      MarkLayout(input.window);
      return;
    }
    case Kind::Quit:
      PostQuit(0);
      return;
    default:
      return;
  }
  if (Find(message.window)) queue_.push_back(std::move(message));
}

void WindowSystem::TranslateMouse(const BackendInput& input) {
  const Window* top = Find(input.window);
  WindowId target = 0;
  int x = input.x, y = input.y;
  // A capture takes the mouse wherever the pointer is, without asking the owner map.
  if (capture_ && Find(capture_)) {
    target = capture_;
    const Window* captureTop = Find(RootOf(capture_));
    if (top && captureTop) {  // through screen coordinates: the pointer may be over another
      // With the input's window at 300,100 and the capture's at 100,100, an x of 5 becomes 205 in
      // the capture's window.
      x += top->area.x - captureTop->area.x;
      y += top->area.y - captureTop->area.y;
    }
  } else if (top) {
    target = HitTest(input.window, x, y);
  }
  uint32_t buttonFlag = input.button == 1   ? uint32_t{kLeftButton}
                        : input.button == 3 ? uint32_t{kRightButton}
                        : input.button == 2 ? uint32_t{kMiddleButton}
                                            : 0u;
  if (input.kind == BackendInput::Kind::MouseButton) {
    // Updated before the test for a target, so the state stays right even when no window gets the
    // message. A press thus carries its own button flag, a release does not.
    if (input.down) buttons_ |= buttonFlag; else buttons_ &= ~buttonFlag;
  }
  if (!target) return;
  int ox = 0, oy = 0;
  OriginInRoot(target, ox, oy);
  WindowMessage message;
  message.window = target;
  message.x = x - ox;
  message.y = y - oy;
  message.keyFlags = buttons_ | modifiers_;
  if (input.kind == BackendInput::Kind::MouseMove) {
    message.kind = MessageKind::MouseMove;
    lastPointerWindow_ = target;
    ApplyCursor(target);
  } else if (input.button == 1) {
    // The second and fourth of quick clicks are double clicks, the third a plain press, and just
    // for windows that asked for them.
    bool dbl = input.down && input.clicks >= 2 && input.clicks % 2 == 0 &&
               Find(target)->options.doubleClicks;
    message.kind = !input.down ? MessageKind::LButtonUp
                   : dbl       ? MessageKind::LButtonDblClk
                               : MessageKind::LButtonDown;
  } else if (input.button == 3) {
    message.kind = input.down ? MessageKind::RButtonDown : MessageKind::RButtonUp;
  } else if (input.button == 2) {
    message.kind = input.down ? MessageKind::MButtonDown : MessageKind::MButtonUp;
  } else {
    return;
  }
  queue_.push_back(std::move(message));
}

namespace {

// The character a key types besides its key message (Return, Backspace, Escape, TAB and the
// Control letters); 0 for none.
uint8_t ControlCharacter(const BackendInput& input) {
  // Tested before the named keys. Control+A gives 1, Control+C 3 and Control+Z 26.
  if (input.control && input.letter >= 'a' && input.letter <= 'z')
    return static_cast<uint8_t>(input.letter - 'a' + 1);
  switch (input.key) {
    case Key::Return: return 13;
    case Key::Backspace: return 8;
    case Key::Escape: return 27;
    case Key::Tab: return 9;
    default: return 0;
  }
}

}  // namespace

void WindowSystem::TranslateKey(const BackendInput& input) {
  WindowId target = keyboardFocus_ && RootOf(keyboardFocus_) == input.window ? keyboardFocus_
                                                                            : input.window;
  // A key grab overrides the focus, but not for input whose target no longer exists.
  if (keyGrab_ && Find(target)) target = keyGrab_;
  if (!Find(target)) return;
  WindowMessage message;
  message.window = target;
  message.keyFlags = buttons_ | modifiers_;
  if (input.kind == BackendInput::Kind::Text) {
    if (input.logo) return;  // a Windows-key shortcut such as Windows+M types nothing
    message.kind = MessageKind::Char;
    // Each UTF-8 byte becomes a Char message of its own, so "é" arrives as 0xC3 and then 0xA9.
    for (unsigned char byte : input.text) {
      message.character = byte;
      queue_.push_back(message);
    }
    return;
  }
  if (!input.down) return;  // key releases carry nothing the program reads
  message.kind = input.alt ? MessageKind::SysKeyDown : MessageKind::KeyDown;
  message.key = input.key;
  queue_.push_back(message);
  // The character follows its key message in the queue. With Alt held there is just the
  // SysKeyDown.
  if (uint8_t c = ControlCharacter(input); c && !input.alt) {
    message.kind = MessageKind::Char;
    message.key = Key::None;
    message.character = c;
    queue_.push_back(message);
  }
}

// --- The loop ---

void WindowSystem::PostMessage(const WindowMessage& message) { queue_.push_back(message); }

// May be called from any thread; the task runs on the loop's thread in RunPostedTasks.
void WindowSystem::PostToMainThread(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    posted_.push_back(std::move(task));
  }
  // Wakes after the lock is released, so the loop does not wake just to wait for the mutex.
  backend_->Wake();
}

// Sets a flag that PumpOnce consumes. A second call before that replaces the code, and one loop
// ends for both.
void WindowSystem::PostQuit(int code) {
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    quitPending_ = true;
    quitCode_ = code;
  }
  backend_->Wake();
}

bool WindowSystem::QuitPending() const {
  std::lock_guard<std::mutex> lock(postedMutex_);
  return quitPending_;
}

void WindowSystem::RunPostedTasks() {
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    // The tasks run without the lock, because a task that posts another would otherwise block on
    // the mutex. Tasks posted meanwhile wait for the next call.
    tasks.swap(posted_);
  }
  if (!tasks.empty()) lastActivity_ = clock_.Now();
  for (auto& task : tasks) task();
}

// Yields queued messages first, then paints, then one timer tick, so painting and timers wait
// while input is pending.
bool WindowSystem::TakeMessage(WindowMessage& message) {
  // Translates one record at a time and just when the queue is empty, so each is aimed with the
  // capture and windows left by the handlers before it.
  while (queue_.empty() && !input_.empty()) {
    BackendInput next = std::move(input_.front());
    input_.pop_front();
    Translate(next);
  }
  if (!queue_.empty()) {
    message = std::move(queue_.front());
    queue_.erase(queue_.begin());
    return true;
  }
  for (auto& [id, window] : windows_) {
    if (window->dirty.Empty() || !ShownInRoot(id)) continue;
    message = WindowMessage();
    message.kind = MessageKind::Paint;
    message.window = id;
    message.area = window->dirty;
    // Cleared before the procedure paints, so whatever is invalidated during the painting leads to
    // another Paint.
    window->dirty = {};
    return true;
  }
  // One tick per window and due time: a late timer fires once and starts its interval anew.
  Millis now = clock_.Now();
  Window* due = nullptr;
  WindowId dueId = 0;
  for (auto& [id, window] : windows_) {
    // Picks the timer that has waited longest, so a window with a low id cannot starve the others.
    if (window->timer && window->timerDue <= now && (!due || window->timerDue < due->timerDue)) {
      due = window.get();
      dueId = id;
    }
  }
  if (!due) return false;
  message = WindowMessage();
  message.kind = MessageKind::Timer;
  message.window = dueId;
  // Tells how many normal intervals the planned period spanned: a period of five intervals reports
  // 5. Lateness past the due time is not counted, and the least is 1.
  message.ticks = static_cast<int>(std::max<Millis>(1, (due->timerDue - due->timerFrom) / kTimerInterval));
  due->timerFrom = now;
  due->timerDue = now + TickInterval(now);
  return true;
}

Millis WindowSystem::TickInterval(Millis now) const {
  // Timers slow down only with a busy_ hook set, no recent input or posted task, no button held
  // and the hook answering no. Any other case keeps the normal pace.
  if (!busy_ || now - lastActivity_ < kRestAfter || buttons_ != 0 || busy_()) return kTimerInterval;
  return paced_ && paced_() ? kPacedInterval : kRestInterval;
}

// Brings slower timers back to the pace wanted now once something happened or became busy.
void WindowSystem::KeepPace() {
  Millis now = clock_.Now();
  // Looks for a slowed timer first, so the hooks in TickInterval are not called at each pass for
  // nothing.
  bool anySlow = false;
  for (auto& [id, window] : windows_)
    anySlow = anySlow || (window->timer && window->timerDue > now + kTimerInterval);
  if (!anySlow) return;
  // Due times are only brought forward, and timerFrom stays, so the tick count still reflects the
  // time since the last tick.
  const Millis interval = TickInterval(now);
  for (auto& [id, window] : windows_)
    if (window->timer && window->timerDue > now + interval) window->timerDue = now + interval;
}

// Shortens the wait to the nearest timer or cursor frame. With one due in 30 ms, both 100 and -1
// (no limit) become 30; something overdue gives 0.
Millis WindowSystem::SleepBound(Millis waitMs) const {
  Millis now = clock_.Now(), wait = waitMs;
  auto until = [&](Millis due) {
    Millis left = std::max<Millis>(0, due - now);
    wait = wait < 0 ? left : std::min(wait, left);
  };
  for (auto& [id, window] : windows_)
    if (window->timer) until(window->timerDue);
  if (std::optional<Millis> frame = NextCursorFrame()) until(*frame);
  return wait;
}

// An empty procedure returns the window to the common one.
void WindowSystem::SetWindowProcedure(WindowId id, WindowProcedure procedure) {
  if (procedure)
    ownProcedures_[id] = std::move(procedure);
  else
    ownProcedures_.erase(id);
}

// A window's own procedure replaces the common one; the message does not go to both.
void WindowSystem::Dispatch(const WindowMessage& message) {
  auto own = ownProcedures_.find(message.window);
  if (own != ownProcedures_.end()) {
    WindowProcedure procedure = own->second;  // a copy: it may remove itself
    procedure(message);
    return;
  }
  if (procedure_) procedure_(message);
}

// One pass of the loop, handling at most one message. False means that a quit was taken, not that
// nothing happened.
bool WindowSystem::PumpOnce(Millis waitMs) {
  RunPostedTasks();
  // Called at every pass, even with messages waiting.
  if (idleHook_) idleHook_();
  AnimateCursor();
  TakeInput();
  {
    std::lock_guard<std::mutex> lock(postedMutex_);
    if (quitPending_) {
      // Taking the flag ends just the innermost loop; Nest posts the quit again for the loop
      // around it.
      quitPending_ = false;
      return false;
    }
  }
  WindowMessage message;
  bool taken = TakeMessage(message);
  if (!taken) {
    // A wait of 0 means that something is due already, so blocking is skipped.
    if (Millis wait = SleepBound(waitMs); wait != 0) backend_->Wait(wait);
    // Picks up whatever ended the wait within the same pass. A quit posted during the wait is seen
    // at the next one.
    RunPostedTasks();
    TakeInput();
    taken = TakeMessage(message);
  }
  if (taken) Dispatch(message);
  // After the dispatch, so activity or a busy state that the handler caused speeds the timers up
  // at once.
  KeepPace();
  return true;
}

int WindowSystem::Run() {
  while (PumpOnce(-1)) {
  }
  std::lock_guard<std::mutex> lock(postedMutex_);
  // The code outlives the flag that PumpOnce cleared.
  return quitCode_;
}

// Ends early on a quit and returns false, with done() perhaps not met.
bool WindowSystem::RunNested(const std::function<bool()>& done) { return Nest(done, false); }

// Keeps pumping through a quit until done() holds, then still returns false so the caller learns
// of it.
bool WindowSystem::RunNestedUntilDone(const std::function<bool()>& done) {
  return Nest(done, true);
}

bool WindowSystem::Nest(const std::function<bool()>& done, bool outlastQuit) {
  bool quit = false;
  while (!done()) {
    // The limit of 100 ms has done() asked again regularly, even when no message arrives to change
    // its answer.
    if (PumpOnce(100)) continue;
    quit = true;
    if (!outlastQuit) break;
  }
  if (quit) {
    // PumpOnce consumed the quit, so it is posted again for the outer loop with the same code.
    // Doing so inside the loop would make each further PumpOnce return at once without handling
    // messages.
    int code;
    {
      std::lock_guard<std::mutex> lock(postedMutex_);
      code = quitCode_;
    }
    PostQuit(code);
  }
  return !quit;
}

}  // namespace platform
