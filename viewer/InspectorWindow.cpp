/*
 * Builds a two-column tree of one object's fields for the inspector window. SetModel keeps the
 * model, its texture results and a block index built from it, and clears the object; ShowObject
 * sets the object; both rebuild the tree through Fill. Fill labels the object by its block, then
 * AddObject lists the fields ObjectFields reads, the texture lookup for an image and the texture
 * an object binds. Link fields open their target's fields beneath them through AddObject again,
 * down to a fixed depth. The index exists only while a model is set, and the object is cleared
 * whenever there is none.
 */
#include "InspectorWindow.h"

#include "DisplayText.h"
#include "NIFFile.h"
#include "ObjectFields.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>

namespace {

// Links are opened beneath themselves this many levels deep at most: an object, its properties
// and data, their images.
constexpr int MaxOpenedDepth = 3;

// The shortest text that reads back as the same single.
QString RealText(double value) {
    // to_chars without a precision writes the shortest text that reads back as the same float. For
    // example, 0.1 held as a double gives "0.1" once cast, not a longer run of digits. 32
    // characters hold any float.
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, static_cast<float>(value)).ptr;
    return QString::fromLatin1(text, end - text);
}

QString RealsText(const float* values, size_t count) {
    QStringList parts;
    for (size_t i = 0; i < count; ++i)
        parts << RealText(values[i]);
    return "(" + parts.join(", ") + ")";
}

// 1 gives "1 entry"; 0 and every other count give "N entries".
QString EntriesText(size_t count) {
    return QString::number(count) + (count == 1 ? " entry" : " entries");
}

// Scene-graph nodes and shapes have their own items in the scene tree; links to them are not
// opened, which also keeps a cyclic graph from opening without end.
bool OpensBeneathItsLink(const TNIFNode* target) {
    // A null target, a link that resolved to nothing, is never opened either.
    return target != nullptr && dynamic_cast<const TTransformableObject*>(target) == nullptr;
}

} // namespace

TInspectorWindow::TInspectorWindow(const TNIFFile* model, std::vector<TTextureResult> textures,
                                   const TNIFNode* object, QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName("InspectorWindow");
    setWindowTitle("Properties");
    lblObject = new QLabel(this);
    lblObject->setObjectName("lblObject");
    lblObject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tvwFields = new QTreeWidget(this);
    tvwFields->setObjectName("tvwFields");
    tvwFields->setColumnCount(2);
    tvwFields->setHeaderLabels({"Field", "Value"});
    tvwFields->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblObject);
    layout->addWidget(tvwFields);
    resize(420, 520);
    // SetModel clears the object, so the object is set only after it.
    SetModel(model, std::move(textures));
    ShowObject(object);
}

// Defined here, where TBlockIndex is complete, because FIndex's deleter needs its full type.
TInspectorWindow::~TInspectorWindow() = default;

void TInspectorWindow::SetModel(const TNIFFile* model, std::vector<TTextureResult> textures) {
    FModel = model;
    FTextures = std::move(textures);
    // The index answers block numbers and finds images by ID; without a model there is none.
    FIndex = model != nullptr ? std::make_unique<TBlockIndex>(*model) : nullptr;
    FObject = nullptr;
    Fill();
}

void TInspectorWindow::ShowObject(const TNIFNode* object) {
    // An object given without a model is dropped, so Fill never reaches the index while FIndex is
    // null.
    FObject = FModel != nullptr ? object : nullptr;
    Fill();
}

void TInspectorWindow::Fill() {
    // The tree is rebuilt from nothing each time; no row of the previous object is kept.
    tvwFields->clear();
    if (FObject == nullptr) {
        lblObject->setText("No object selected");
        return;
    }
    // An object the index does not know is labelled by its class alone; otherwise the label reads
    // like "Block 7: <stored type name> (<class>)".
    const TBlockRecord* block = FIndex->BlockOf(FObject);
    lblObject->setText(block != nullptr ? QString("Block %1: %2 (%3)")
                                              .arg(block->Number)
                                              .arg(DisplayText(block->TypeName))
                                              .arg(FObject->ClassName())
                                        : QString(FObject->ClassName()));
    AddRow(nullptr, "Class", FObject->ClassName());
    AddObject(nullptr, *FObject, 0);
    // Opens every row, including the objects opened beneath links.
    tvwFields->expandAll();
}

void TInspectorWindow::AddObject(QTreeWidgetItem* parent, const TNIFNode& object, int depth) {
    // The lookup and texture rows follow the fields, at the same level.
    AddFields(parent, ObjectFields(object, *FIndex), depth);
    AddLookup(parent, object);
    AddTextureState(parent, object);
}

void TInspectorWindow::AddFields(QTreeWidgetItem* parent, const std::vector<TField>& fields,
                                 int depth) {
    for (const TField& field : fields)
        AddField(parent, field, depth);
}

void TInspectorWindow::AddField(QTreeWidgetItem* parent, const TField& field, int depth) {
    const QString name = QString::fromStdString(field.Name);
    // Group and List open child rows, and a link may open its target. Array and Indices show only
    // their entry count. Every other kind is a single value row.
    switch (field.Kind) {
    case TFieldKind::Integer:
        AddRow(parent, name, QString::number(field.Integer));
        break;
    case TFieldKind::Real:
        AddRow(parent, name, RealText(field.Real));
        break;
    case TFieldKind::Boolean:
        AddRow(parent, name, field.Boolean ? "true" : "false");
        break;
    case TFieldKind::Text:
        AddRow(parent, name, "\"" + DisplayText(field.Text) + "\"");
        break;
    case TFieldKind::Reals:
        AddReals(parent, name, field);
        break;
    case TFieldKind::Array:
        AddRow(parent, name, EntriesText(field.Count));
        break;
    case TFieldKind::Indices:
        AddRow(parent, name, EntriesText(field.UInt16s.size()));
        break;
    case TFieldKind::Link:
        AddLink(parent, name, field.Integer, field.Target, depth);
        break;
    case TFieldKind::Links:
        AddLinks(parent, field, depth);
        break;
    case TFieldKind::Group:
        // The group's own row has no value; its items go beneath it at the same link depth.
        AddFields(AddRow(parent, name, {}), field.Items, depth);
        break;
    case TFieldKind::List: {
        QTreeWidgetItem* list = AddRow(parent, name, EntriesText(field.Items.size()));
        for (size_t i = 0; i < field.Items.size(); ++i)
            AddFields(AddRow(list, QString("[%1]").arg(i), {}), field.Items[i].Items, depth);
        break;
    }
    }
}

// A few singles on one row, or rows of Width of them beneath the field's row.
void TInspectorWindow::AddReals(QTreeWidgetItem* parent, const QString& name, const TField& field) {
    // Width 3 with 3 values gives one row "(a, b, c)". With 6 values, the field's row is left
    // empty and rows "[0]" and "[1]" of three values each go beneath it.
    const size_t width = static_cast<size_t>(field.Width);
    if (width >= field.Values.size()) {
        AddRow(parent, name, RealsText(field.Values.data(), field.Values.size()));
        return;
    }
    QTreeWidgetItem* rows = AddRow(parent, name, {});
    for (size_t at = 0, row = 0; at < field.Values.size(); at += width, ++row)
        AddRow(rows, QString("[%1]").arg(row), RealsText(field.Values.data() + at, width));
}

void TInspectorWindow::AddLink(QTreeWidgetItem* parent, const QString& name, int64_t stored,
                               const TNIFNode* target, int depth) {
    // The value column shows the stored link value, then what it resolved to, as in "<stored>
    // (block <n>, <class>)", or "<stored> (finds nothing)".
    QTreeWidgetItem* row = AddRow(parent, name, QString::number(stored) + " " + TargetText(target));
    // Fill starts at depth 0, so the selected object's links open at depth 1 and theirs at depth
    // 2. A link met at depth 2 would make 3, which is not below MaxOpenedDepth, so it stays
    // closed.
    if (OpensBeneathItsLink(target) && depth + 1 < MaxOpenedDepth)
        AddObject(row, *target, depth + 1);
}

void TInspectorWindow::AddLinks(QTreeWidgetItem* parent, const TField& field, int depth) {
    const size_t count = field.LinkValues.size();
    QTreeWidgetItem* list = AddRow(parent, QString::fromStdString(field.Name),
                                   QString::number(count) + (count == 1 ? " link" : " links"));
    // With 1500 links, 1000 rows are shown and then a "..." row reading "500 more".
    const size_t shown = std::min<size_t>(count, MaxListRows);
    for (size_t i = 0; i < shown; ++i) {
        // A load that ended in an error resolved no link.
        const TNIFNode* target = i < field.Targets.size() ? field.Targets[i] : nullptr;
        AddLink(list, QString("[%1]").arg(i), field.LinkValues[i], target, depth);
    }
    if (shown < count)
        AddRow(list, "...", QString("%1 more").arg(count - shown));
}

void TInspectorWindow::AddLookup(QTreeWidgetItem* parent, const TNIFNode& object) {
    // Only the first result naming this object is shown; an object no result names gets no rows.
    for (const TTextureResult& result : FTextures) {
        if (result.Image != &object)
            continue;
        AddRow(parent, "File found",
               result.Path ? DisplayText(*result.Path) : QString("not found"));
        if (result.Root)
            AddRow(parent, "Found in", DisplayText(DescribeTextureRoot(*result.Root)));
        for (const std::string& place : result.Tried)
            AddRow(parent, "Tried", DisplayText(place));
        // A loaded texture shows its format, size and byte count; otherwise its problem is shown,
        // if it has one; with neither, no Texture row is added.
        if (result.Loaded)
            AddRow(parent, "Texture",
                   QString("%1, %2 x %3, %4 bytes")
                       .arg(QString::fromStdString(result.Format))
                       .arg(result.Width)
                       .arg(result.Height)
                       .arg(result.Bytes));
        else if (!result.Problem.empty())
            AddRow(parent, "Texture", DisplayText(result.Problem));
        return;
    }
}

// The property that binds last wins, as in the draw; a slot naming no image block binds nothing.
void TInspectorWindow::AddTextureState(QTreeWidgetItem* parent, const TNIFNode& object) {
    // Only placed objects carry properties; any other object gets no Texture row.
    const auto* placed = NifCast<TTransformableObject>(&object);
    if (placed == nullptr)
        return;
    const TTextureResult* bound = nullptr;
    for (int32_t i = 0; i < placed->PropertyCount(); ++i) {
        const auto* property = NifCast<TNiTexturingProperty>(placed->Properties(i));
        // Only slot 0 of each texturing property is looked at, and a property with no slots is
        // passed over.
        if (property == nullptr || property->TextureCount <= 0)
            continue;
        // An image ID the index does not know gives nullptr, which matches no result.
        const TNiImage* image = FIndex->ImageWithID(property->GetTexture(0)->ImageID);
        for (const TTextureResult& result : FTextures)
            if (image != nullptr && result.Image == image)
                bound = &result;
    }
    if (bound != nullptr)
        AddRow(parent, "Texture", bound->Loaded ? "found" : "missing");
}

QTreeWidgetItem* TInspectorWindow::AddRow(QTreeWidgetItem* parent, const QString& name,
                                          const QString& value) {
    // A row without a parent goes to the top level, as the rows added by Fill and by AddObject at
    // depth 0 do.
    auto* row = new QTreeWidgetItem(QStringList{name, value});
    if (parent != nullptr)
        parent->addChild(row);
    else
        tvwFields->addTopLevelItem(row);
    return row;
}

QString TInspectorWindow::TargetText(const TNIFNode* target) const {
    // Gives "(block 5, <class>)", or "(<class>)" when the index has no number for the target.
    if (target == nullptr)
        return "(finds nothing)";
    const std::optional<int64_t> number = FIndex->NumberOf(target);
    const QString block = number ? QString("block %1, ").arg(*number) : QString();
    return "(" + block + target->ClassName() + ")";
}
