#include "engine/attribute_node.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/node_pool.h"

namespace {

using engine::AttributeNode;
using engine::DotTokenizer;

// The tree below a node as "key(value)[children]" text, to compare whole shapes at once.
std::string Shape(const AttributeNode& node) {
  std::string out;
  for (const auto& child : node.Children()) {
    if (!out.empty()) out += " ";
    out += "'" + child->key + "'";
    if (!child->value.empty()) out += "=" + child->value;
    if (!child->Children().empty()) out += "[" + Shape(*child) + "]";
  }
  return out;
}

struct AddPathCase {
  std::vector<std::pair<std::string, std::string>> calls;
  std::string shape;
};

TEST(AttributeNode, AddPathBuildsAndReusesNodes) {
  const AddPathCase cases[] = {
      {{{"a.b", "1"}}, "'a'['b'=1]"},
      {{{"a", "1"}, {"a", "2"}}, "'a'=2"},
      {{{"a.", "1"}}, "'a'=1"},
      {{{".a", "1"}}, "''['a'=1]"},
      {{{"", "1"}}, "''=1"},
      {{{"a..b", "1"}}, "'a'[''['b'=1]]"},
      {{{"x", "1"}, {"y", "2"}, {"x.z", "3"}}, "'x'=1['z'=3] 'y'=2"},
      {{{"a", "keep"}, {"a.b", "1"}}, "'a'=keep['b'=1]"},  // nodes on the way keep their value
  };
  for (const auto& c : cases) {
    AttributeNode root("root");
    for (const auto& [address, value] : c.calls) root.AddPath(address, value);
    EXPECT_EQ(Shape(root), c.shape) << c.calls.front().first;
  }
}

TEST(AttributeNode, AddPathGivesTheLastNode) {
  AttributeNode root;
  AttributeNode& b = root.AddPath("a.b", "1");
  EXPECT_EQ(b.key, "b");
  EXPECT_EQ(&b, root.FindAddress("a.b"));
}

TEST(AttributeNode, FindAddressCreatesNothingAndIsCaseSensitive) {
  AttributeNode root;
  root.AddPath("a", "1");
  root.AddPath("Visible", "true");
  EXPECT_EQ(root.FindAddress("a.x"), nullptr);
  EXPECT_EQ(root.FindAddress("visible"), nullptr);
  ASSERT_NE(root.FindAddress("Visible"), nullptr);
  EXPECT_EQ(Shape(root), "'a'=1 'Visible'=true");
}

TEST(AttributeNode, SetAttributeTakesTheKeyAsOneComponent) {
  AttributeNode root;
  root.SetAttribute("Font.Name", "Tahoma");
  root.SetAttribute("Font.Name", "Arial");
  EXPECT_EQ(Shape(root), "'Font.Name'=Arial");
  EXPECT_EQ(root.FindAddress("Font.Name"), nullptr);
  EXPECT_EQ(root.ChildValue("Font.Name"), "Arial");
  EXPECT_EQ(root.ChildValue("missing"), "");
}

TEST(AttributeNode, DeleteChildrenKeepsTheNodeItself) {
  AttributeNode root("r");
  root.value = "v";
  root.AddPath("a.b.c", "1");
  root.AddPath("d", "2");
  root.DeleteChildren();
  EXPECT_TRUE(root.Children().empty());
  EXPECT_EQ(root.key, "r");
  EXPECT_EQ(root.value, "v");
}

TEST(AttributeNode, VeryDeepTreesAreBuiltAndFreed) {
  auto root = std::make_unique<AttributeNode>();
  std::string address;
  for (int i = 0; i < 200000; ++i) address += "a.";
  root->AddPath(address, "deep");
  EXPECT_NE(root->FindAddress(address), nullptr);
  root.reset();  // must not exhaust the stack
}

struct TokenizerCase {
  std::string text;
  char separator;
  // token, rest, at end after each call
  std::vector<std::tuple<std::string, std::string, bool>> calls;
};

TEST(DotTokenizer, CutsComponentsThenGivesTheWholeTextOnce) {
  const TokenizerCase cases[] = {
      {"abc", '.', {{"abc", "", true}, {"", "", true}}},
      {"a.b.c", '.', {{"a", "b.c", false}, {"b", "c", false}, {"a.b.c", "c", true}, {"", "c", true}}},
      {"Name.Attribute.Value",
       '.',
       {{"Name", "Attribute.Value", false}, {"Attribute", "Value", false},
        {"Name.Attribute.Value", "Value", true}}},
      {"", '.', {{"", "", true}}},
      {"a,b", ',', {{"a", "b", false}}},
      {"a.", '.', {{"a", "", false}, {"a.", "", true}, {"", "", true}}},
  };
  for (const auto& c : cases) {
    DotTokenizer tokens(c.text, c.separator);
    for (const auto& [token, rest, atEnd] : c.calls) {
      EXPECT_EQ(tokens.Next(), token) << c.text;
      EXPECT_EQ(tokens.Rest(), rest) << c.text << " token " << token;
      EXPECT_EQ(tokens.AtEnd(), atEnd) << c.text << " token " << token;
    }
  }
}

}  // namespace

namespace {

// Large nodes answer through their index: every child is found, keys that only share a prefix
// are not, and a node emptied and filled again (appending) answers with its new children only.
TEST(AttributeNode, ManyChildrenAreFoundAfterEveryFill) {
  AttributeNode root;
  for (int fill = 0; fill < 2; ++fill) {
    root.DeleteChildren();
    const std::string tag = fill == 0 ? "old" : "new";
    // The second fill appends without looking: the node is empty, so no key is there yet.
    for (int i = 0; i < 1000; ++i) {
      if (fill == 0)
        root.SetAttribute(std::to_string(i), tag + std::to_string(i));
      else
        root.AppendAttribute(std::to_string(i), tag + std::to_string(i));
    }
    ASSERT_EQ(root.Children().size(), 1000u);
    for (int i : {0, 1, 31, 32, 33, 999}) {
      ASSERT_NE(root.Child(std::to_string(i)), nullptr) << i;
      EXPECT_EQ(root.ChildValue(std::to_string(i)), tag + std::to_string(i));
    }
    EXPECT_EQ(root.Child("1000"), nullptr);
    EXPECT_EQ(root.Child("01"), nullptr);
    EXPECT_EQ(root.FindAddress("5.x"), nullptr);
    root.AddPath("5.x", "deep");
    EXPECT_EQ(root.FindAddress("5.x")->value, "deep");
    EXPECT_EQ(root.Children().size(), 1000u);  // the existing child took the path
  }
}

// Released children leave in order with their subtrees; the node answers as empty, index
// included, and takes new children as a fresh node does.
TEST(AttributeNode, ReleasedChildrenLeaveTheNodeEmpty) {
  AttributeNode root;
  for (int i = 0; i < 100; ++i) root.AddPath(std::to_string(i) + ".Name", "n" + std::to_string(i));
  auto released = root.ReleaseChildren();
  ASSERT_EQ(released.size(), 100u);
  for (int i : {0, 50, 99}) {
    EXPECT_EQ(released[i]->key, std::to_string(i));
    EXPECT_EQ(released[i]->ChildValue("Name"), "n" + std::to_string(i));
  }
  EXPECT_TRUE(root.Children().empty());
  EXPECT_EQ(root.Child("50"), nullptr);
  root.SetAttribute("50", "again");
  EXPECT_EQ(root.ChildValue("50"), "again");
  EXPECT_EQ(root.Children().size(), 1u);
}

}  // namespace

namespace {

// A thread that ends hands its free nodes on, so threads that come and go one after another
// reuse the same blocks instead of leaving some behind each.
TEST(AttributeNode, NodesFreedByEndedThreadsAreReused) {
  auto fillAndFree = [] {
    AttributeNode root;
    for (int i = 0; i < 3000; ++i) root.AddPath(std::to_string(i) + ".Name", "x");
  };
  std::thread(fillAndFree).join();
  const size_t slabs = engine::node_pool::SlabCount();
  for (int round = 0; round < 20; ++round) std::thread(fillAndFree).join();
  EXPECT_EQ(engine::node_pool::SlabCount(), slabs);
}

// A tree made on one thread is freed on another, which only ever gives nodes back: when that
// thread ends, its nodes serve the next thread.
TEST(AttributeNode, NodesFreedOnAnotherThreadServeTheNextThread) {
  auto made = std::make_unique<AttributeNode>("r");
  for (int i = 0; i < 3000; ++i) made->AddPath("a." + std::to_string(i), std::to_string(i));
  std::thread([&] {
    EXPECT_EQ(made->FindAddress("a.2999")->value, "2999");
    made.reset();
  }).join();
  const size_t slabs = engine::node_pool::SlabCount();
  std::thread([] {
    AttributeNode again;
    for (int i = 0; i < 3000; ++i) again.SetAttribute(std::to_string(i), "y");
    EXPECT_EQ(again.ChildValue("1234"), "y");
  }).join();
  EXPECT_EQ(engine::node_pool::SlabCount(), slabs);
}

// A folder of tens of thousands of files makes hundreds of thousands of nodes: past its first
// slabs a thread takes them a large page at a time, not 1,024 nodes at a time.
TEST(AttributeNode, AThreadMakingManyNodesTakesThemInLargeSlabs) {
  std::thread([] {
    const size_t slabs = engine::node_pool::SlabCount();
    AttributeNode root("r");
    for (int i = 0; i < 30000; ++i) {
      AttributeNode& item = root.AddPath(std::to_string(i), "x");
      for (const char* key : {"Address", "Name", "Value", "Typ", "Icon", "MimeType", "FullPath",
                              "Status", "Level"})
        item.AppendAttribute(key, "y");
    }
    const size_t made = engine::node_pool::SlabCount() - slabs;
    // 32 small slabs, then 10 large ones.
    EXPECT_LE(made, 32u + 10u) << "300,000 nodes in slabs of 1,024 would take 293";
    EXPECT_EQ(root.FindAddress("29999.Level")->value, "y");
  }).join();
}

}  // namespace
