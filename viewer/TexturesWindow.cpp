/*
 * Shows a non-modal window that lists one row per texture result, in five columns. ShowResults
 * replaces all rows, and the helpers turn each result into the text of its columns. Every result
 * must have its Image set, because the ID and stored-name columns read it.
 */
#include "TexturesWindow.h"

#include "DisplayText.h"
#include "Format.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString ResultText(const TTextureResult& result) {
    // Three outcomes: no file found (either "not found" or the problem recorded), loaded with
    // format, size and bytes, or found but not loaded.
    if (!result.Path)
        return result.Problem.empty() ? QString("not found") : DisplayText(result.Problem);
    if (result.Loaded)
        return QString::fromStdString(Format("loaded: %s %ux%u, %lld bytes", result.Format.c_str(),
                                             result.Width, result.Height,
                                             static_cast<long long>(result.Bytes)));
    return "not loaded: " + DisplayText(result.Problem);
}

// Where the lookup looked: the stored name in the folder, its backslashes taken as separators.
QString LookedUp(const TTextureResult& result, const std::string& folder) {
    if (result.Path)
        return DisplayText(*result.Path);
    // The folder is joined without adding a separator: folder "models/" with the name "tex\a.dds"
    // shows "models/tex/a.dds".
    std::string name = result.Image->FileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    return DisplayText(folder + name);
}

// The root the texture came from, or for a missing one every root and name looked at.
QString RootText(const TTextureResult& result) {
    if (result.Root)
        return DisplayText(DescribeTextureRoot(*result.Root));
    QStringList places;
    for (const std::string& place : result.Tried)
        places.append(DisplayText(place));
    // Stays empty when no place was recorded as tried.
    return places.isEmpty() ? QString() : "tried " + places.join("; ");
}

} // namespace

TTexturesWindow::TTexturesWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Textures");
    setModal(false);
    resize(720, 320);
    tvwTextures = new QTreeWidget(this);
    tvwTextures->setObjectName("tvwTextures");
    tvwTextures->setRootIsDecorated(false);
    tvwTextures->setHeaderLabels({"ID", "Stored name", "Looked up", "Result", "Root"});
    tvwTextures->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    btnTextureRoots = new QPushButton("Texture folders…", this);
    btnTextureRoots->setObjectName("btnTextureRoots");
    btnTextureRoots->setAutoDefault(false);
    btnTextureRoots->setToolTip("Folders and archives where textures are also looked for");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnTextureRoots);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tvwTextures);
    layout->addLayout(buttons);
}

void TTexturesWindow::ShowResults(const std::vector<TTextureResult>& results,
                                  const std::string& folder) {
    tvwTextures->clear();
    // The rows are built first and added in one call.
    QList<QTreeWidgetItem*> rows;
    for (const TTextureResult& result : results)
        rows.append(new QTreeWidgetItem(
            QStringList{QString::number(result.Image->ID), DisplayText(result.Image->FileName),
                        LookedUp(result, folder), ResultText(result), RootText(result)}));
    tvwTextures->addTopLevelItems(rows);
}
