#pragma once
// Templates (prefabs): a named recipe that builds a node subtree with its components and field
// values. Copies are made with Scene::Instantiate.

#include <functional>
#include <memory>
#include <string>

namespace hk {

class Node;

struct Template {
    std::string name;                       // the copy's root node gets this name
    std::function<void(Node& root)> build;  // adds components, children, local placement
};

using TemplateRef = std::shared_ptr<const Template>;

/// Makes a template from a name and a build function.
inline TemplateRef MakeTemplate(std::string name, std::function<void(Node&)> build) {
    return std::make_shared<const Template>(Template{std::move(name), std::move(build)});
}

}  // namespace hk
