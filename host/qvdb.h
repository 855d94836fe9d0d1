// The drawing database as modules see it: object ids, open/close, and the entity classes.
//
// Every object lives in the host; a module reaches one by opening its id and must close
// it again (QvDbObject::close). Setters answer eNotOpenForWrite unless the object is
// open for write. Errors are Qvhx::ErrorStatus values, eOk (0) for success.
#pragma once

#include <cstdint>

#include "qvarray.h"
#include "qverror.h"
#include "qvge.h"
#include "qvhx_export.h"
#include "qvresbuf.h"
#include "qvrx.h"

class QvDbImpObject;  // the host's record behind an object; never seen by modules
struct QvDbRecordAccess;  // the host's way to that record; defined by the host only
class QvDbEntity;
class QvGiWorldDraw;  // a drawing context; modules pass null

namespace QvDb {
enum OpenMode : int { kForRead = 0, kForWrite = 1, kForNotify = 2 };

enum TextHorzMode : int {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextAlign = 3,
    kTextMid = 4,
    kTextFit = 5,
};

enum TextVertMode : int {
    kTextBase = 0,
    kTextBottom = 1,
    kTextVertMid = 2,
    kTextTop = 3,
};
}  // namespace QvDb

// Identifies one object of an open drawing for as long as the drawing is open.
class QVHX_API QvDbObjectId {
public:
    QvDbObjectId() = default;
    explicit QvDbObjectId(std::uint64_t value) : m_value(value) {}
    static const QvDbObjectId kNull;

    bool isNull() const { return m_value == 0; }
    void setNull() { m_value = 0; }
    // True when the id names an object that exists and is not erased.
    bool isValid() const;
    bool isErased() const;
    std::uint64_t asUInt64() const { return m_value; }

    bool operator==(const QvDbObjectId& o) const { return m_value == o.m_value; }
    bool operator!=(const QvDbObjectId& o) const { return m_value != o.m_value; }
    bool operator<(const QvDbObjectId& o) const { return m_value < o.m_value; }

private:
    std::uint64_t m_value = 0;
};

class QVHX_API QvDbObject : public QvRxObject {
public:
    ~QvDbObject() override;
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    QvDbObjectId objectId() const;  // null for an object in no database
    // Ends this open; commits a change made while open for write. An object that is
    // in no database cannot be closed (eNotInDatabase): it is deleted instead.
    Qvhx::ErrorStatus close();
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    bool isErased() const;
    bool isNewObject() const;
    // The handle as hex text, unique in the drawing; empty for an object in no database.
    const wchar_t* handle() const;

protected:
    explicit QvDbObject(QvDbImpObject* imp);
    QvDbImpObject* m_imp;

    QvDbObject(const QvDbObject&) = delete;
    QvDbObject& operator=(const QvDbObject&) = delete;

private:
    friend struct QvDbRecordAccess;
};

class QVHX_API QvDbEntity : public QvDbObject {
public:
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    const wchar_t* layer() const;
    Qvhx::ErrorStatus setLayer(const wchar_t* name);
    // Uniform scaling, rotation and translation; a non-uniform or singular matrix is
    // refused (eCannotScaleNonUniformly, eCannotBeSingular) and changes nothing.
    virtual Qvhx::ErrorStatus transformBy(const QvGeMatrix3d& xform);
    // Appends new objects in no database to `entitySet`; the caller deletes them.
    virtual Qvhx::ErrorStatus explode(QvArray<QvDbEntity*>& entitySet) const;

protected:
    explicit QvDbEntity(QvDbImpObject* imp);
};

// Single-line text. Points are in world coordinates; the text lies in the plane
// of its normal.
class QVHX_API QvDbText : public QvDbEntity {
public:
    QvDbText();  // a new text in no database
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    QvGePoint3d position() const;
    Qvhx::ErrorStatus setPosition(const QvGePoint3d& p);
    QvGePoint3d alignmentPoint() const;
    Qvhx::ErrorStatus setAlignmentPoint(const QvGePoint3d& p);
    bool isDefaultAlignment() const;  // left/baseline
    QvGeVector3d normal() const;
    Qvhx::ErrorStatus setNormal(const QvGeVector3d& n);
    double thickness() const;
    double oblique() const;
    Qvhx::ErrorStatus setOblique(double angle);
    double rotation() const;
    Qvhx::ErrorStatus setRotation(double angle);
    double height() const;
    Qvhx::ErrorStatus setHeight(double h);
    double widthFactor() const;
    Qvhx::ErrorStatus setWidthFactor(double f);
    bool isMirroredInX() const;
    Qvhx::ErrorStatus mirrorInX(bool mirror);
    bool isMirroredInY() const;
    Qvhx::ErrorStatus mirrorInY(bool mirror);
    QvDb::TextHorzMode horizontalMode() const;
    Qvhx::ErrorStatus setHorizontalMode(QvDb::TextHorzMode mode);
    QvDb::TextVertMode verticalMode() const;
    Qvhx::ErrorStatus setVerticalMode(QvDb::TextVertMode mode);
    // The string; valid until the object is closed or changed.
    const wchar_t* textString() const;
    Qvhx::ErrorStatus setTextString(const wchar_t* text);
    const wchar_t* textStyleName() const;
    Qvhx::ErrorStatus setTextStyleName(const wchar_t* name);

protected:
    explicit QvDbText(QvDbImpObject* imp);
};

class QVHX_API QvDbAttributeDefinition : public QvDbText {
public:
    QvRxClass* isA() const override;
    static QvRxClass* desc();
    const wchar_t* tag() const;
    const wchar_t* prompt() const;

protected:
    explicit QvDbAttributeDefinition(QvDbImpObject* imp);
};

// An attribute, owned by a block reference.
class QVHX_API QvDbAttribute : public QvDbText {
public:
    QvRxClass* isA() const override;
    static QvRxClass* desc();
    const wchar_t* tag() const;
    QvDbObjectId ownerId() const;

protected:
    explicit QvDbAttribute(QvDbImpObject* imp);
};

// Paragraph text. The location is the point of the attachment; direction is the
// reading direction in world coordinates.
class QVHX_API QvDbMText : public QvDbEntity {
public:
    enum AttachmentPoint : int {
        kTopLeft = 1,
        kTopCenter = 2,
        kTopRight = 3,
        kMiddleLeft = 4,
        kMiddleCenter = 5,
        kMiddleRight = 6,
        kBottomLeft = 7,
        kBottomCenter = 8,
        kBottomRight = 9,
    };

    QvDbMText();  // a new paragraph text in no database
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    QvGePoint3d location() const;
    Qvhx::ErrorStatus setLocation(const QvGePoint3d& p);
    QvGeVector3d normal() const;
    Qvhx::ErrorStatus setNormal(const QvGeVector3d& n);
    QvGeVector3d direction() const;
    Qvhx::ErrorStatus setDirection(const QvGeVector3d& d);
    // The angle of the direction in the text's plane, radians.
    double rotation() const;
    Qvhx::ErrorStatus setRotation(double angle);
    // The defined width; 0 means no wrapping.
    double width() const;
    Qvhx::ErrorStatus setWidth(double w);
    double textHeight() const;
    Qvhx::ErrorStatus setTextHeight(double h);
    double lineSpacingFactor() const;
    Qvhx::ErrorStatus setLineSpacingFactor(double f);
    AttachmentPoint attachment() const;
    // Keeps the location: the text's box moves around it.
    Qvhx::ErrorStatus setAttachment(AttachmentPoint a);
    const wchar_t* contents() const;
    Qvhx::ErrorStatus setContents(const wchar_t* text);
    const wchar_t* textStyleName() const;
    Qvhx::ErrorStatus setTextStyleName(const wchar_t* name);
    // Size of the laid-out text.
    double actualWidth() const;
    double actualHeight(QvGiWorldDraw* ctx = nullptr) const;
    // The frame's top-left, top-right, bottom-left and bottom-right corners, world
    // coordinates; the frame is the defined width when it is above 0.
    void getBoundingPoints(QvArray<QvGePoint3d>& points) const;

protected:
    explicit QvDbMText(QvDbImpObject* imp);
};

// Walks the attributes of a block reference. Made by attributeIterator; deleted by
// the caller.
class QVHX_API QvDbObjectIterator : public QvRxObject {
public:
    ~QvDbObjectIterator() override;
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    void start(bool atEnd = false);
    bool done() const;
    QvDbObjectId objectId() const;
    void step(bool backwards = false, bool skipDeleted = true);

    struct Impl;
    explicit QvDbObjectIterator(Impl* impl);

private:
    Impl* m_impl;
};

class QVHX_API QvDbBlockReference : public QvDbEntity {
public:
    QvRxClass* isA() const override;
    static QvRxClass* desc();

    QvGePoint3d position() const;
    Qvhx::ErrorStatus setPosition(const QvGePoint3d& p);
    QvGeVector3d scaleFactors() const;
    double rotation() const;
    QvGeVector3d normal() const;
    const wchar_t* blockName() const;
    // The block's coordinates to world.
    QvGeMatrix3d blockTransform() const;
    // A new iterator over the attributes; the caller deletes it.
    QvDbObjectIterator* attributeIterator() const;

protected:
    explicit QvDbBlockReference(QvDbImpObject* imp);
};

class QVHX_API QvDbLine : public QvDbEntity {
public:
    QvRxClass* isA() const override;
    static QvRxClass* desc();
    QvGePoint3d startPoint() const;
    QvGePoint3d endPoint() const;

protected:
    explicit QvDbLine(QvDbImpObject* imp);
};

// The annotative property of an entity, reached through queryX.
class QVHX_API QvDbAnnotativeObjectPE : public QvRxObject {
public:
    QvRxClass* isA() const override;
    static QvRxClass* desc();
    virtual bool annotative(QvDbObject* obj) const;
    virtual Qvhx::ErrorStatus setAnnotative(QvDbObject* obj, bool annotative);
};

// Opens an object. A writer needs nobody else to have the object open; a reader
// needs no writer; an erased object opens only with openErased; a write on a locked
// layer is refused. Every refusal has its own status.
QVHX_API Qvhx::ErrorStatus qvdbOpenObject(QvDbObject*& obj, QvDbObjectId id,
                                          QvDb::OpenMode mode, bool openErased = false);
// The same, refused with eNotThatKindOfClass unless the object's class derives from `cls`.
QVHX_API Qvhx::ErrorStatus qvdbOpenObject(QvDbObject*& obj, QvDbObjectId id,
                                          const QvRxClass* cls, QvDb::OpenMode mode,
                                          bool openErased = false);

// Typed form: QvDbEntity for the entity form, QvDbMText for an MTEXT, and so on.
template <class T>
Qvhx::ErrorStatus qvdbOpenObject(T*& obj, QvDbObjectId id, QvDb::OpenMode mode,
                                 bool openErased = false)
{
    QvDbObject* p = nullptr;
    Qvhx::ErrorStatus es = qvdbOpenObject(p, id, T::desc(), mode, openErased);
    obj = es == Qvhx::eOk ? static_cast<T*>(p) : nullptr;
    return es;
}

QVHX_API Qvhx::ErrorStatus qvdbGetObjectId(QvDbObjectId& id, const EntityName name);
QVHX_API Qvhx::ErrorStatus qvdbGetXelName(EntityName name, QvDbObjectId id);
// The entity's DXF list; the caller releases it with qvutRelRb. Null when the name
// names nothing.
QVHX_API resbuf* qvdbEntGet(const EntityName name);
// Formats a distance: unit 1 scientific, 2 decimal, 3 engineering, 4 architectural,
// 5 fractional, -1 the drawing's LUNITS; precision -1 the drawing's LUPREC. The text
// is cut to `size` characters with its terminator.
QVHX_API int qvdbRToS(double value, int unit, int precision, wchar_t* text, std::size_t size);
