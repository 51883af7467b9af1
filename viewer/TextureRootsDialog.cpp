/*
 * Edits an ordered list of texture roots, where each list item carries its path as bytes beside
 * the text shown. SetRoots fills the list, AddRoot and the buttons change it, and Roots reads the
 * stored bytes back in list order. Every button runs its command through Report, so an exception
 * becomes one OnError call instead of leaving the slot. UpdateButtons keeps Remove and the two
 * move buttons enabled only where the current row allows them.
 */
#include "TextureRootsDialog.h"

#include "Application.h"
#include "DisplayText.h"
#include "TextureRoots.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace {

// The path as bytes, kept beside the text shown: a path need not be valid text.
constexpr int PathRole = Qt::UserRole;

QListWidgetItem* NewRootItem(const std::string& path) {
    // Whether the root exists is checked once, when the item is made; the "(missing)" mark is not
    // updated while the dialog stays open.
    const bool missing = !UserTextureRoot(path);
    auto* item = new QListWidgetItem(DisplayText(path) + (missing ? " (missing)" : ""));
    item->setData(PathRole, QByteArray::fromStdString(path));
    if (missing)
        item->setToolTip("Neither a folder nor a file now: nothing is found there");
    return item;
}

std::string ItemPath(const QListWidgetItem* item) {
    // Reads the stored bytes, not the shown text, so a path whose text DisplayText had to alter
    // comes back unchanged.
    return item->data(PathRole).toByteArray().toStdString();
}

std::string ChooseFolderDialog(QWidget* parent) {
    // A cancelled dialog gives an empty QString, so "" comes back and btnAddClick adds nothing.
    return QFileDialog::getExistingDirectory(parent, "Add texture folder").toStdString();
}

std::string ChooseArchiveDialog(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, "Add texture archive", QString(),
                                        "NPK/MPK archives (*.npk *.mpk);;All files (*)")
        .toStdString();
}

} // namespace

TTextureRootsDialog::TTextureRootsDialog(QWidget* parent)
    : QDialog(parent), ChooseFolder(ChooseFolderDialog), ChooseArchive(ChooseArchiveDialog),
      OnError([this](const std::string& text) { ShowErrorMessage(text, this); }) {
    setWindowTitle("Texture folders");
    resize(560, 300);
    CreateControls();
    UpdateButtons();
}

void TTextureRootsDialog::CreateControls() {
    lstRoots = new QListWidget(this);
    lstRoots->setObjectName("lstRoots");
    lstRoots->setToolTip("Where textures are also looked for, in this order, after the model's "
                         "folder, its archive, the data root and --textures");
    // currentRowChanged also fires when takeItem and insertItem move the current row, so the
    // buttons follow those changes too.
    connect(lstRoots, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    const auto button = [this](const char* name, const QString& caption,
                               const std::function<void()>& click) {
        auto* control = new QPushButton(caption, this);
        control->setObjectName(name);
        // Without this, a button pressed last would become the default one that Enter presses,
        // instead of OK.
        control->setAutoDefault(false);
        connect(control, &QPushButton::clicked, this, [this, click] { Report(click); });
        return control;
    };
    btnAddFolder = button("btnAddFolder", "Add folder…", [this] { btnAddClick(ChooseFolder); });
    btnAddArchive = button("btnAddArchive", "Add archive…", [this] { btnAddClick(ChooseArchive); });
    btnRemove = button("btnRemove", "Remove", [this] { btnRemoveClick(); });
    btnMoveUp = button("btnMoveUp", "Move up", [this] { MoveSelected(-1); });
    btnMoveDown = button("btnMoveDown", "Move down", [this] { MoveSelected(+1); });
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    // The list spans rows 0 to 5 and the five buttons fill rows 0 to 4. Row 5 takes the spare
    // height, so the buttons stay at the top, and OK and Cancel sit in row 6 across both columns.
    layout->addWidget(lstRoots, 0, 0, 6, 1);
    int row = 0;
    for (QPushButton* control : {btnAddFolder, btnAddArchive, btnRemove, btnMoveUp, btnMoveDown})
        layout->addWidget(control, row++, 1);
    layout->setRowStretch(row, 1);
    layout->addWidget(Buttons, 6, 0, 1, 2);
}

void TTextureRootsDialog::SetRoots(const std::vector<std::string>& roots) {
    lstRoots->clear();
    for (const std::string& path : roots)
        lstRoots->addItem(NewRootItem(path));
    UpdateButtons();
}

std::vector<std::string> TTextureRootsDialog::Roots() const {
    std::vector<std::string> roots;
    for (int row = 0; row < lstRoots->count(); ++row)
        roots.push_back(ItemPath(lstRoots->item(row)));
    return roots;
}

void TTextureRootsDialog::AddRoot(const std::string& path) {
    // Paths are compared byte for byte, so "a/b" and "a/b/" count as two different roots.
    for (int row = 0; row < lstRoots->count(); ++row)
        if (ItemPath(lstRoots->item(row)) == path) {
            lstRoots->setCurrentRow(row);
            return;
        }
    lstRoots->addItem(NewRootItem(path));
    lstRoots->setCurrentRow(lstRoots->count() - 1);
}

void TTextureRootsDialog::btnAddClick(const std::function<std::string(QWidget*)>& choose) {
    // A chooser that is not set counts as a cancelled choice.
    const std::string path = choose ? choose(this) : std::string();
    if (!path.empty())
        AddRoot(path);
}

void TTextureRootsDialog::btnRemoveClick() {
    const int row = lstRoots->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over without freeing it, hence the delete. UpdateButtons is called
    // directly because the row index can stay the same: with two items and row 0 removed, the
    // current row is still 0, yet Move down must now be disabled.
    delete lstRoots->takeItem(row);
    UpdateButtons();
}

void TTextureRootsDialog::MoveSelected(int direction) {
    const int row = lstRoots->currentRow();
    const int target = row + direction;
    // Example: row 0 with direction -1 gives target -1, and nothing moves.
    if (row < 0 || target < 0 || target >= lstRoots->count())
        return;
    QListWidgetItem* item = lstRoots->takeItem(row);
    lstRoots->insertItem(target, item);
    // takeItem moves the current row elsewhere, so the moved item is selected again.
    lstRoots->setCurrentRow(target);
}

void TTextureRootsDialog::UpdateButtons() {
    const int row = lstRoots->currentRow();
    btnRemove->setEnabled(row >= 0);
    btnMoveUp->setEnabled(row > 0);
    // With 3 items and row 2 current, Move up is enabled and Move down is disabled.
    btnMoveDown->setEnabled(row >= 0 && row + 1 < lstRoots->count());
}

void TTextureRootsDialog::Report(const std::function<void()>& command) {
    try {
        command();
    } catch (...) {
        // Without an OnError handler, the error is swallowed.
        if (OnError)
            OnError(ErrorText(std::current_exception()));
    }
}
