import { useEffect, useState } from "react";
import { sessionEmail } from "../backend/session";

// The signed-in account's line, read once per mount: its e-mail address, or "Signed in" when the session names
// none; undefined while unknown and null without a session, so no page claims an account that is not there.
export function useAccountLine(): string | null | undefined {
  const [line, setLine] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let mounted = true;
    void sessionEmail().then((email) => {
      if (mounted) setLine(email === null ? null : email.trim() === "" ? "Signed in" : email);
    });
    return () => {
      mounted = false;
    };
  }, []);
  return line;
}
