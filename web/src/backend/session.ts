import { backendClient, backendConfigured } from "../shell/backend";

interface SessionFacts {
  accessToken: string;
  userId: string;
  email: string; // "" when the session names none
}

async function currentSession(): Promise<SessionFacts | null> {
  if (!backendConfigured()) return null;
  try {
    const { data, error } = await backendClient().auth.getSession();
    const session = error === null ? data.session : null;
    if (session === null || !session.access_token || !session.user?.id) return null;
    return { accessToken: session.access_token, userId: session.user.id, email: session.user.email ?? "" };
  } catch {
    return null;
  }
}

// The signed-in session's access token, or null when there is none or it cannot be read. It goes to the relay
// and to the core's anchor check only.
export async function accessToken(): Promise<string | null> {
  return (await currentSession())?.accessToken ?? null;
}

export async function sessionUserId(): Promise<string | null> {
  return (await currentSession())?.userId ?? null;
}

// The signed-in account's e-mail address ("" when unknown), or null without a session.
export async function sessionEmail(): Promise<string | null> {
  return (await currentSession())?.email ?? null;
}

// Tells the listener the account's e-mail address whenever the session changes, null once it has ended.
export function onSessionChange(listener: (email: string | null) => void): () => void {
  if (!backendConfigured()) return () => undefined;
  try {
    const { data } = backendClient().auth.onAuthStateChange((_event, session) =>
      listener(session === null ? null : (session.user?.email ?? "")),
    );
    return () => data.subscription.unsubscribe();
  } catch {
    return () => undefined;
  }
}
