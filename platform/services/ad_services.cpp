#include "platform/services/ad_services.h"

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/services/house_ads.h"

namespace hk {

namespace {

/// Holds the scene's kit and lets it answer at the start of every frame.
class AdServicesHost final : public SceneSystem {
public:
    std::unique_ptr<AdServices> services;
    void BeginFrame() override {
        if (services) services->DeliverEvents();
    }
    void OnSuspend() override {
        if (services) services->Suspend();
    }
    void OnResume() override {
        if (services) services->Resume();
    }
};

}  // namespace

AdServices& AdServicesOf(Scene& scene) {
    AdServicesHost& host = scene.Get<AdServicesHost>();
    if (!host.services) host.services = std::make_unique<HouseAdServices>(scene);
    return *host.services;
}

void InstallAdServices(Scene& scene, std::unique_ptr<AdServices> services) {
    AdServicesHost& host = scene.Get<AdServicesHost>();
    if (host.services) {
        // Views of the kit in place would be left pointing at nothing.
        LogError(
            "ad services: a kit is already in use in this scene; install yours before "
            "anything asks for the services");
        return;
    }
    host.services = std::move(services);
}

}  // namespace hk
