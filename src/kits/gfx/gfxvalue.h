#pragma once

// The kit's base types: the thread-safe reference count of every heap object of the kit, a
// holder that releases its reference, and the tagged value that crosses between the game and
// a movie (arguments, results and variables).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

// Base of every reference-counted kit object. Objects live on the heap only (made with
// GFxNew) and start with one reference, the creator's; the last Release deletes them. The
// count is atomic: definitions and views are made on loader threads and used on the main one.
class GFxRefCountBase
{
public:
    GFxRefCountBase() = default;
    GFxRefCountBase(const GFxRefCountBase&) = delete;
    GFxRefCountBase& operator=(const GFxRefCountBase&) = delete;

    void AddRef() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            delete this;
        }
    }
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    virtual ~GFxRefCountBase() = default;

private:
    mutable std::atomic<int32_t> m_refCount{1};
};

// Makes a kit object on the heap with one reference for the caller.
template <typename T, typename... Args>
T* GFxNew(Args&&... args)
{
    return new T(std::forward<Args>(args)...);
}

// Holds one reference to a kit object and releases it when dropped. Adopting a pointer takes
// over the reference the pointer came with (GFxNew, CreateInstance, CreateMovie...);
// Share adds one.
template <typename T>
class GFxPtr
{
public:
    GFxPtr() = default;
    explicit GFxPtr(T* adopted) : m_object(adopted) {}
    GFxPtr(const GFxPtr& other) : m_object(other.m_object)
    {
        if (m_object != nullptr)
        {
            m_object->AddRef();
        }
    }
    GFxPtr(GFxPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GFxPtr& operator=(GFxPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~GFxPtr() { Reset(); }

    // A holder that adds its own reference to `object`.
    static GFxPtr Share(T* object)
    {
        if (object != nullptr)
        {
            object->AddRef();
        }
        return GFxPtr(object);
    }

    void Reset()
    {
        if (m_object != nullptr)
        {
            std::exchange(m_object, nullptr)->Release();
        }
    }
    // Gives the reference to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

// A tagged value of the movie layer. Texts point into buffers kept by the value's owner (an
// argument list, a stored value, or the view that gave a result: a result's text stays valid
// until the next call on that view).
struct GFxValue
{
    enum Type : uint8_t
    {
        Undefined = 0,
        Null = 1,
        Boolean = 2,
        Number = 3,
        String = 4,
        StringW = 5,
    };

    Type type = Undefined;
    bool boolean = false;
    double number = 0.0;
    const char* string = nullptr;       // String
    const char16_t* stringW = nullptr;  // StringW

    static GFxValue MakeBool(bool value);
    static GFxValue MakeNumber(double value);
    static GFxValue MakeString(const char* text);       // the pointer is kept, not copied
    static GFxValue MakeStringW(const char16_t* text);  // likewise

    bool IsUndefined() const { return type == Undefined; }
    bool IsBool() const { return type == Boolean; }
    bool IsNumber() const { return type == Number; }
    bool IsString() const { return type == String; }
    bool IsStringW() const { return type == StringW; }
};

// A value that owns its texts: what a journal keeps of a call, what a recording view answers
// and what a movie keeps in its variables. View() lends a GFxValue pointing into it.
class GFxStoredValue
{
public:
    GFxStoredValue() = default;
    explicit GFxStoredValue(const GFxValue& value);  // copies the texts
    static GFxStoredValue Null();
    static GFxStoredValue Bool(bool value);
    static GFxStoredValue Number(double value);
    static GFxStoredValue String(std::string_view text);
    static GFxStoredValue StringW(std::u16string_view text);

    GFxValue::Type GetType() const { return m_type; }
    bool GetBool() const { return m_boolean; }
    double GetNumber() const { return m_number; }
    const std::string& GetString() const { return m_string; }
    const std::u16string& GetStringW() const { return m_stringW; }

    // A value pointing into this one; valid while this one lives unchanged.
    GFxValue View() const;

    // Same type and contents (numbers compare by value, so NaN never equals).
    bool operator==(const GFxStoredValue& other) const;

private:
    GFxValue::Type m_type = GFxValue::Undefined;
    bool m_boolean = false;
    double m_number = 0.0;
    std::string m_string;
    std::u16string m_stringW;
};

// ---- Reading values as the calling convention does

// The boolean true, and nothing else (a number 1 or the text "true" is no answer).
bool GFxIsTrue(const GFxValue& value);
// A finite number; false for any other type, NaN and the infinities (a wrong-kind answer
// reads as none), leaving `number` alone.
bool GFxToFiniteNumber(const GFxValue& value, double* number);
// The text of a value as a movie shows it: texts as they are (wide ones in UTF-8), numbers in
// their shortest exact form ("3", "-0.25", "1e+21", "NaN", "Infinity"), "true" or "false",
// "undefined" and "null".
std::string GFxValueToUtf8(const GFxValue& value);
std::u16string GFxValueToUtf16(const GFxValue& value);
// The number a text spells: the whole text, spaces around it allowed, a decimal number
// ("12", "-0.5", "1e3"); NaN for anything else, the empty text included. Never locale-bound.
double GFxTextToNumber(std::string_view text);

// For messages and test output: the type and contents, as `undefined`, `null`, `true`, `3`,
// `"/a"` or `u"Play"`.
std::string GFxDescribeValue(const GFxValue& value);
std::ostream& operator<<(std::ostream& out, const GFxValue& value);
std::ostream& operator<<(std::ostream& out, const GFxStoredValue& value);
