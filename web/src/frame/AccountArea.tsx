import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { registerDevice } from "../backend/device";
import { onSessionChange, sessionEmail } from "../backend/session";
import { isDesktop } from "../platform/bridge";
import { backendConfigured } from "../shell/backend";
import { signOut } from "../shell/signOut";
import { SigningKeyPanel } from "./SigningKeyPanel";
import { useOnce } from "./useOnce";

async function readAccount(): Promise<string | null> {
  const email = await sessionEmail();
  if (email !== null) void registerDevice();
  return email;
}

// The account line appears only while there is a session, and Sign out only where one can exist: without backend
// settings there never is one, and the sign-in page would have no way back.
export function AccountArea() {
  const navigate = useNavigate();
  const [email, setEmail] = useState<string | null>(null);
  useOnce(readAccount, setEmail);
  useEffect(() => onSessionChange(setEmail), []);
  return (
    <div className="frame-account">
      {isDesktop() && <SigningKeyPanel />}
      {email !== null && <div className="frame-account-email">{email === "" ? "Signed in" : email}</div>}
      {backendConfigured() && (
        <button type="button" className="frame-sign-out" onClick={() => void signOut(navigate)}>
          Sign out
        </button>
      )}
    </div>
  );
}
