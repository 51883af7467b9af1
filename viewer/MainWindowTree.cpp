// The main window's scene tree: filling it from the load's items, taking it apart, and the
// objects behind its items.
#include "MainWindow.h"

#include "DisplayText.h"
#include "NIFFile.h"
#include "SceneTree.h"

#include <QTreeWidget>

#include <algorithm>
#include <optional>

void TForm1::FillTree(const std::vector<TTreeItem>& items) {
    ClearTree();
    // Items are built detached and inserted at once: a tree attached to its view pays for
    // every insertion.
    std::vector<QTreeWidgetItem*> path; // the item last added at each depth
    QTreeWidgetItem* selected = nullptr;
    QList<QTreeWidgetItem*> topLevel;
    const std::optional<size_t> shown = ItemShownAfterLoad(items);
    for (size_t i = 0; i < items.size(); ++i) {
        const TTreeItem& item = items[i];
        path.resize(
            std::clamp<size_t>(static_cast<size_t>(std::max(item.Depth, 0)), 0, path.size()));
        QTreeWidgetItem* node = NewTreeNode(item);
        if (path.empty())
            topLevel.append(node);
        else
            path.back()->addChild(node);
        if (item.Selected)
            selected = node;
        if (i == shown)
            FShownAfterLoad = node;
        path.push_back(node);
    }
    tvwNIF->setUpdatesEnabled(false);
    tvwNIF->addTopLevelItems(topLevel);
    if (QTreeWidgetItem* first = tvwNIF->topLevelItem(0))
        first->setExpanded(true);
    if (selected) {
        // Selecting an item would scroll to it, and a tree view scrolls by expanding the item's
        // parents; the pre-selected item stays where it is, under collapsed parents.
        const bool autoScroll = tvwNIF->hasAutoScroll();
        tvwNIF->setAutoScroll(false);
        tvwNIF->setCurrentItem(selected);
        tvwNIF->setAutoScroll(autoScroll);
    }
    tvwNIF->setUpdatesEnabled(true);
}

QTreeWidgetItem* TForm1::NewTreeNode(const TTreeItem& item) {
    auto* node = new QTreeWidgetItem(QStringList{DisplayText(item.Label)});
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(item.Object)));
    return node;
}

void TForm1::ClearTree() {
    // QTreeWidgetItem's destructor deletes its children recursively, and taking an item's
    // children walks their whole subtrees: on a chain of nodes tens of thousands deep the one
    // exhausts the call stack and the other takes quadratic time. So the items are taken apart
    // from the bottom, each parent once its children are leaves.
    FShownAfterLoad = nullptr;
    const QList<QTreeWidgetItem*> roots = tvwNIF->invisibleRootItem()->takeChildren();
    for (QTreeWidgetItem* root : roots) {
        std::vector<std::pair<QTreeWidgetItem*, int>> stack{{root, 0}};
        while (!stack.empty()) {
            auto& [item, next] = stack.back();
            if (next < item->childCount()) {
                QTreeWidgetItem* child = item->child(next++);
                stack.emplace_back(child, 0);
                continue;
            }
            for (QTreeWidgetItem* leaf : item->takeChildren())
                delete leaf;
            stack.pop_back();
        }
        delete root;
    }
}

TNIFNode* TForm1::ItemObject(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    return static_cast<TNIFNode*>(item->data(0, Qt::UserRole).value<void*>());
}

TNIFNode* TForm1::SelectedObject() const {
    const QList<QTreeWidgetItem*> selected = tvwNIF->selectedItems();
    return selected.isEmpty() ? nullptr : ItemObject(selected.constFirst());
}

std::vector<const TNIFNode*> TForm1::SelectedAncestors() const {
    std::vector<const TNIFNode*> ancestors;
    const QList<QTreeWidgetItem*> selected = tvwNIF->selectedItems();
    if (selected.isEmpty())
        return ancestors;
    for (const QTreeWidgetItem* item = selected.constFirst()->parent(); item; item = item->parent())
        ancestors.push_back(ItemObject(item));
    std::reverse(ancestors.begin(), ancestors.end());
    return ancestors;
}
