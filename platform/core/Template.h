#pragma once
// A template is a named factory for an object tree; Instantiate builds a fresh copy. The copy's
// components wake (Awake, OnEnable) after the whole tree is built, so that they can find each other.
// Resource folders ("Robots/") are registries of templates by path.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

class Template {
public:
    using Build = std::function<void(GameObject& root)>;

    Template() = default;
    Template(std::string name, Build build) : name_(std::move(name)), build_(std::move(build)) {}

    const std::string& name() const { return name_; }
    explicit operator bool() const { return static_cast<bool>(build_); }

private:
    friend class Engine;
    std::string name_;
    Build build_;
};

struct Resources {
    // Registers (or replaces) the template at `path`, e.g. "Robots/UNIT_0".
    static void Register(std::string path, Template t);
    // The template at `path`, or null.
    static const Template* Load(std::string_view path);
    // Paths that start with `folder`, in registration order.
    static std::vector<std::string> List(std::string_view folder);
    static void Clear();
};
