import { useEffect, useState } from "react";
import { useNavigate } from "react-router-dom";
import { registerDevice } from "../backend/device";
import { onSessionChange, sessionEmail } from "../backend/session";
import { isDesktop } from "../platform/bridge";
import { signOut } from "../shell/signOut";
import { SigningKeyPanel } from "./SigningKeyPanel";
import { useOnce } from "./useOnce";

async function readAccount(): Promise<string | null> {
  const email = await sessionEmail();
  if (email !== null) void registerDevice();
  return email;
}

// The account line appears only while there is a session: without backend settings there never is one.
export function AccountArea() {
  const navigate = useNavigate();
  const [email, setEmail] = useState<string | null>(null);
  useOnce(readAccount, setEmail);
  useEffect(() => onSessionChange(setEmail), []);
  return (
    <div className="frame-account">
      {isDesktop() && <SigningKeyPanel />}
      {email !== null && <div className="frame-account-email">{email === "" ? "Signed in" : email}</div>}
      <button type="button" className="frame-sign-out" onClick={() => void signOut(navigate)}>
        Sign out
      </button>
    </div>
  );
}
