import type { NavigateFunction } from "react-router-dom";
import { endSession } from "./backend";

export async function signOut(navigate: NavigateFunction): Promise<void> {
  await endSession();
  navigate("/login", { replace: true });
}
