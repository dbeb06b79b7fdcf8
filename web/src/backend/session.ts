import { backendClient, backendConfigured } from "../shell/backend";

interface SessionFacts {
  accessToken: string;
  userId: string;
  email: string | null;
}

async function currentSession(): Promise<SessionFacts | null> {
  if (!backendConfigured()) return null;
  try {
    const { data, error } = await backendClient().auth.getSession();
    const session = error === null ? data.session : null;
    if (session === null || !session.access_token || !session.user?.id) return null;
    const email = session.user.email?.trim() ? session.user.email : null;
    return { accessToken: session.access_token, userId: session.user.id, email };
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

// How the pages name the signed-in account: its e-mail address, or "Signed in" when none is known; null without
// a session, so no page claims an account that is not there.
export async function accountLine(): Promise<string | null> {
  const session = await currentSession();
  return session === null ? null : (session.email ?? "Signed in");
}
