import { desktopDevice } from "../data/keys";
import { isDesktop } from "../platform/bridge";
import { backendClient } from "../shell/backend";
import { sessionUserId } from "./session";

export type DeviceId = string | number;

// Registers this installation as one of the signed-in user's devices and answers its row id; null on any
// failure. The id is not kept: every registration refreshes the row.
export async function registerDevice(): Promise<DeviceId | null> {
  if (!isDesktop()) return null;
  try {
    const userId = await sessionUserId();
    if (userId === null) return null;
    const device = await desktopDevice();
    if (!device.ok) return null;
    const { data, error } = await backendClient()
      .from("qvd_devices")
      .upsert(
        {
          user_id: userId,
          install_id: device.value.installId,
          platform: device.value.platform,
          app_version: device.value.appVersion,
          public_key: device.value.publicKey,
          last_seen_at: new Date().toISOString(),
        },
        { onConflict: "user_id,install_id" },
      )
      .select("id")
      .maybeSingle();
    const id = error === null ? (data as { id?: unknown } | null)?.id : undefined;
    return typeof id === "string" || typeof id === "number" ? id : null;
  } catch {
    return null;
  }
}
