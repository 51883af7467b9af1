// TInspectorWindow: a non-modal window listing every field of one object of a model as read, with
// the properties, shape data and images it links to opened beneath their links, and for images
// what the texture lookup found. The main window opens it and hands it each new selection.
#pragma once

#include "TextureReport.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TBlockIndex;
class TNIFFile;
class TNIFNode;
struct TField;

class TInspectorWindow : public QWidget {
    Q_OBJECT
  public:
    // Rows one list of links shows before a row that counts the rest.
    static constexpr int MaxListRows = 1000;

    // model may be nullptr (nothing to show); object must be one of its objects or nullptr.
    TInspectorWindow(const TNIFFile* model, std::vector<TTextureResult> textures,
                     const TNIFNode* object, QWidget* parent = nullptr);
    ~TInspectorWindow() override;

    // Another model (or none): forgets the object shown. Call it before the shown model goes.
    void SetModel(const TNIFFile* model, std::vector<TTextureResult> textures);
    // Follows the selection: lists the fields of object (nullptr: nothing selected).
    void ShowObject(const TNIFNode* object);
    const TNIFNode* Object() const { return FObject; }

    QLabel* lblObject = nullptr;
    QTreeWidget* tvwFields = nullptr; // columns: field, value

  private:
    void Fill();
    void AddFields(QTreeWidgetItem* parent, const std::vector<TField>& fields, int depth);
    void AddField(QTreeWidgetItem* parent, const TField& field, int depth);
    void AddReals(QTreeWidgetItem* parent, const QString& name, const TField& field);
    void AddLink(QTreeWidgetItem* parent, const QString& name, int64_t stored,
                 const TNIFNode* target, int depth);
    void AddLinks(QTreeWidgetItem* parent, const TField& field, int depth);
    void AddObject(QTreeWidgetItem* parent, const TNIFNode& object, int depth);
    void AddLookup(QTreeWidgetItem* parent, const TNIFNode& object);
    // "Texture": "found" or "missing" for an object whose own texturing properties bind an image.
    void AddTextureState(QTreeWidgetItem* parent, const TNIFNode& object);
    QTreeWidgetItem* AddRow(QTreeWidgetItem* parent, const QString& name, const QString& value);
    QString TargetText(const TNIFNode* target) const;

    const TNIFFile* FModel = nullptr;
    std::vector<TTextureResult> FTextures;
    std::unique_ptr<TBlockIndex> FIndex;
    const TNIFNode* FObject = nullptr;
};
