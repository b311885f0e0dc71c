// The document/view and singleton templates, the shared octet buffer and the small guards.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/document.h"
#include "foundation/hdc_selector.h"
#include "foundation/octet_buffer.h"
#include "foundation/owned.h"
#include "foundation/wait_cursor.h"

namespace {

// Checks that the document, buffer and guard helpers keep their ownership rules. The document
// tests register raw view pointers and read one shared log to see who was called and in what
// order. The buffer tests compare storage addresses to tell sharing from copying. The guard tests
// look at the state left once a guard has ended. Only one TestDocument may exist at a time, so
// each test builds its own in a local scope.
struct TestDocument : liba::Document<TestDocument, int> {};
using View = liba::Document<TestDocument, int>::View;

// Holds the log by reference so that several views write to one list and their relative order
// shows. The log must therefore outlive each view's last update.
struct RecordingView : View {
  RecordingView(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void update(const int& hint) override { log.push_back(name + ":" + std::to_string(hint)); }
  std::vector<std::string>& log;
  std::string name;
};

TEST(SingletonTest, InstanceLivesWithTheObject) {
  EXPECT_EQ(TestDocument::instance(), nullptr);
  {
    TestDocument document;
    EXPECT_EQ(TestDocument::instance(), &document);
  }
  EXPECT_EQ(TestDocument::instance(), nullptr);
}

TEST(SingletonDeathTest, SecondInstanceEndsTheProgram) {
  // Accepts only a normal exit with a non-zero code; a child ended by a signal, as abort does,
  // would not match.
  auto failed = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
  // The statement runs in a child process, so this one survives and keeps no instance. The pattern
  // is matched against the child's stderr, hence the escaped parentheses.
  EXPECT_EXIT(
      {
        TestDocument first;
        TestDocument second;
      },
      failed, "Singleton::Singleton\\(\\): Singleton is already instantiated");
}

TEST(DocumentTest, ViewsAreCalledInRegistrationOrder) {
  TestDocument document;
  document.update_all_views(1);  // no views: nothing happens
  std::vector<std::string> log;
  // Registered as b then a, so a call order sorted by name would fail the check.
  RecordingView b(log, "b"), a(log, "a");
  document.add_view(&b);
  document.add_view(&a);
  document.update_all_views(7);
  EXPECT_EQ(log, (std::vector<std::string>{"b:7", "a:7"}));
}

TEST(DocumentTest, DestroyedViewIsNoLongerCalled) {
  TestDocument document;
  std::vector<std::string> log;
  RecordingView kept(log, "kept");
  {
    RecordingView gone(log, "gone");
    // Registered ahead of the surviving view, so removing the first entry must leave the later one
    // reachable.
    document.add_view(&gone);
    document.add_view(&kept);
  }
  document.update_all_views(2);
  EXPECT_EQ(log, (std::vector<std::string>{"kept:2"}));
}

// A view that leaves while the views are being called: the others are still called once each.
TEST(DocumentTest, ViewLeavingDuringUpdateKeepsTheWalkCorrect) {
  TestDocument document;
  std::vector<std::string> log;
  // Lives on the heap because killer's update deletes it in the middle of the walk.
  auto* doomed = new RecordingView(log, "doomed");
  struct Killer : RecordingView {
    using RecordingView::RecordingView;
    void update(const int& hint) override {
      RecordingView::update(hint);
      // Takes the pointer's address and nulls it, so another update would find nothing left to
      // delete.
      delete_owned(&victim);
    }
    RecordingView* victim = nullptr;
  } killer(log, "killer");
  RecordingView last(log, "last");
  killer.victim = doomed;
  // The order matters: doomed stands right after killer, so it is deleted before its turn and logs
  // nothing, while last shows that the walk goes on past the gap.
  document.add_view(&killer);
  document.add_view(doomed);
  document.add_view(&last);
  document.update_all_views(3);
  EXPECT_EQ(log, (std::vector<std::string>{"killer:3", "last:3"}));
}

TEST(DocumentTest, ViewOutlivingTheDocumentDestroysQuietly) {
  std::vector<std::string> log;
  auto* view = new RecordingView(log, "late");
  {
    // The document ends first here, with the view still registered, the reverse of the other
    // tests.
    TestDocument document;
    document.add_view(view);
  }
  delete view;  // no document left: must not touch the freed list
  EXPECT_TRUE(log.empty());
}

TEST(OctetBufferTest, ConstructionAndSharing) {
  OctetBuffer empty;
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_TRUE(empty.empty());

  const char text[] = "octets";
  // The array holds 7 octets with its terminator; only the 6 letters are passed.
  OctetBuffer first(6, text);
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(std::memcmp(first.data(), text, 6), 0);
  EXPECT_FALSE(first.shared());

  OctetBuffer copy(first);
  EXPECT_TRUE(first.shared());
  EXPECT_EQ(copy.data(), first.data());

  OctetBuffer assigned;
  assigned = copy;
  OctetBuffer& same = assigned;
  assigned = same;  // self-assignment keeps the storage
  EXPECT_EQ(assigned.data(), first.data());
  // Drops one share only; first and copy still hold the old storage.
  assigned = empty;
  EXPECT_EQ(assigned.size(), 0u);
}

TEST(OctetBufferTest, WritingACopyLeavesTheOriginalAlone) {
  OctetBuffer first(3, "abc");
  OctetBuffer copy = first;
  // With two owners, asking for writable octets gives copy its own storage. Each buffer then has a
  // single owner, which the last two checks confirm.
  std::uint8_t* writable = copy.unique_data();
  EXPECT_NE(writable, first.data());
  writable[0] = 'X';
  EXPECT_EQ(std::memcmp(first.data(), "abc", 3), 0);
  EXPECT_EQ(std::memcmp(copy.data(), "Xbc", 3), 0);
  EXPECT_FALSE(first.shared());
  EXPECT_FALSE(copy.shared());
}

TEST(OctetBufferTest, UniqueDataOfAnUnsharedBufferDoesNotCopy) {
  OctetBuffer buffer(4);
  // Read before unique_data, so that an equal address proves no new storage was made.
  const std::uint8_t* before = buffer.data();
  EXPECT_EQ(buffer.unique_data(), before);
  OctetBuffer empty;
  EXPECT_EQ(empty.unique_data(), empty.data());
}

// Copies made and dropped on several threads at once: the count must come back to one owner
// (and the sanitizers see any double free or leak).
TEST(OctetBufferTest, CopiesReleasedOnSeveralThreads) {
  OctetBuffer original(1024);
  // Filled while there is a single owner, so the write happens in place and the address taken next
  // stays valid for the final comparison.
  std::memset(original.unique_data(), 0x5A, 1024);
  const std::uint8_t* storage = original.data();
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      // Copied on this thread, then moved into the worker, so 8 x 100 shares are handed over and
      // none stays behind in the loop.
      std::vector<OctetBuffer> copies(100, original);
      threads.emplace_back([copies = std::move(copies)]() mutable {
        for (int round = 0; round < 1000; ++round) {
          // Each round takes and drops shares of the same storage while the other threads do
          // likewise; 1000 rounds over 100 copies visit each slot 10 times.
          OctetBuffer extra = copies[round % copies.size()];
          copies[round % copies.size()] = extra;
        }
        copies.clear();
      });
    }
    // Joining must come before the checks, as the count is final only then, and before the vector
    // goes, as destroying a joinable thread ends the program.
    for (std::thread& thread : threads) thread.join();
  }
  EXPECT_FALSE(original.shared());
  EXPECT_EQ(original.unique_data(), storage);
  EXPECT_EQ(original.data()[1023], 0x5A);
}

TEST(OwnedTest, ReleaseAndClear) {
  struct Base {
    // The virtual destructor lets a delete through Base* reach Derived, which reports it through
    // the flag.
    virtual ~Base() = default;
  };
  struct Derived : Base {
    explicit Derived(bool& destroyed) : destroyed(destroyed) {}
    ~Derived() override { destroyed = true; }
    bool& destroyed;
  };
  bool destroyed = false;
  Base* object = new Derived(destroyed);
  delete_owned(&object);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(object, nullptr);
  delete_owned(&object);  // null: nothing

  struct Record {
    int a, b;
  };
  Record* record = new Record{1, 2};
  free_owned(&record);
  EXPECT_EQ(record, nullptr);

  // Allocated with new[], so it goes to the array form instead of free_owned.
  wchar_t* text = new wchar_t[4]{L'a', L'b', L'c', 0};
  free_owned_array(&text);
  EXPECT_EQ(text, nullptr);
  do_nothing();
  do_nothing(1, text);
}

TEST(HDCSelectorTest, NoBitmapDoesNothing) {
  // Without a bitmap there is no device context, so dc() has to be tested before drawing.
  os::HDCSelector selector(nullptr, nullptr);
  EXPECT_EQ(selector.dc(), nullptr);
}

TEST(HDCSelectorTest, SelectsForItsLifetime) {
  auto bitmap = platform::gdi::Surface::create(3, 2);
  {
    // A null first argument still yields a context, and it draws on the bitmap's own surface, not
    // on a copy.
    os::HDCSelector selector(nullptr, bitmap);
    ASSERT_NE(selector.dc(), nullptr);
    EXPECT_EQ(&selector.dc()->surface(), bitmap.get());
    // Fills all 3 x 2 pixels; the check below reads the last one, (2, 1), and masks off the top
    // octet, leaving 0x010203.
    platform::gdi::fill_rect(*selector.dc(), {0, 0, 3, 2}, platform::gdi::rgb(1, 2, 3));
  }
  // Drawn into, then handed back: the guard holds no reference after it ends.
  EXPECT_EQ(bitmap->at(2, 1) & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(bitmap.use_count(), 1);
}

TEST(WaitCursorTest, ShowsTheWaitCursorWhileItLives) {
  platform::Cursor hand = platform::load_system_cursor(platform::IDC_HAND);
  // The cursor is shared state that outlasts the test, so the previous one is kept and put back at
  // the end.
  platform::Cursor before = platform::set_cursor(hand);
  auto* held = new WaitCursor;
  EXPECT_EQ(platform::current_cursor(), platform::load_system_cursor(platform::IDC_WAIT));
  {
    // Ends while held is still alive; after both are gone the hand must be back, not a leftover
    // wait cursor.
    WaitCursor nested;
    EXPECT_EQ(platform::current_cursor()->id, platform::IDC_WAIT);
  }
  WaitCursor::delete_held(&held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(platform::current_cursor(), hand);
  WaitCursor::delete_held(&held);  // none held: nothing
  EXPECT_EQ(platform::current_cursor(), hand);
  platform::set_cursor(before);
}

}  // namespace
